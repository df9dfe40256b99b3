// The one integer that each control service holds.
//
// A setter keeps an argument inside the interface's range and replaces any
// other argument with the interface's fallback; it never reports an error.
// The value is written by ORB threads and read by the execution-context
// thread; an atomic keeps each access whole without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace skyplan {

constexpr std::int32_t controlValueInRange(std::int32_t requested, std::int32_t lowest,
                                           std::int32_t highest, std::int32_t fallback)
{
    return requested >= lowest && requested <= highest ? requested : fallback;
}

// A control value with a fixed range and fallback.
class ControlValue {
public:
    ControlValue(std::int32_t initial, std::int32_t lowest, std::int32_t highest,
                 std::int32_t fallback)
        : m_value(initial)
        , m_lowest(lowest)
        , m_highest(highest)
        , m_fallback(fallback)
    { }

    void set(std::int32_t requested)
    {
        m_value.store(controlValueInRange(requested, m_lowest, m_highest, m_fallback),
                      std::memory_order_relaxed);
        if (m_onSet)
            m_onSet();
    }

    // Called after every set, on the setter's thread: the component wakes its
    // cycle, which then reads the value. Given before any setter can run.
    void onSet(std::function<void()> hook) { m_onSet = std::move(hook); }

    std::int32_t get() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> m_value;
    const std::int32_t m_lowest;
    const std::int32_t m_highest;
    const std::int32_t m_fallback;
    std::function<void()> m_onSet;
};

} // namespace skyplan
