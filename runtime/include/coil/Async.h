// coil::Async: calls a function object with an object on a thread of its own.
// With auto_delete the task deletes itself once the call has returned, so the
// caller keeps no pointer to it.
#pragma once

#include <atomic>
#include <thread>

namespace coil {

class Async {
public:
    virtual ~Async() = default;
    virtual void invoke() = 0;
    virtual bool finished() = 0;
    virtual void wait() = 0;
};

template <class Object, class Func>
class Async_t : public Async {
public:
    Async_t(Object* obj, Func func, bool auto_delete = false)
        : m_obj(obj)
        , m_func(func)
        , m_autoDelete(auto_delete)
    { }

    ~Async_t() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    Async_t(const Async_t&) = delete;
    Async_t& operator=(const Async_t&) = delete;

    // Starts the thread; a second call does nothing.
    void invoke() override
    {
        if (m_started.exchange(true))
            return;
        if (m_autoDelete) {
            std::thread([this] {
                m_func(m_obj);
                delete this;
            }).detach();
        } else {
            m_thread = std::thread([this] {
                m_func(m_obj);
                m_finished = true;
            });
        }
    }

    bool finished() override { return m_finished; }

    // Waits until the call has returned (tasks without auto_delete only).
    void wait() override
    {
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

private:
    Object* m_obj;
    Func m_func;
    bool m_autoDelete;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

template <class Object, class Func>
Async_t<Object, Func>* AsyncInvoker(Object* obj, Func func, bool auto_delete = false)
{
    return new Async_t<Object, Func>(obj, func, auto_delete);
}

} // namespace coil
