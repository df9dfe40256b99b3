// The OutPort's buffer of one connection under new and periodic: what it
// keeps when the writer is faster than the connection (the full policy) and
// what the connection's thread sends when it wakes (the push policy).
#ifndef RTM_DATAPORT_PUSHQUEUE_H
#define RTM_DATAPORT_PUSHQUEUE_H

#include <rtm/ConnectionPolicy.h>
#include "dataport/RingBuffer.h"

#include <cstddef>
#include <vector>

namespace RTC {
namespace dataport {

template <class Item>
class PushQueue {
public:
    enum class Offer { Stored, StoredOverOldest, Full };

    PushQueue(const BufferPolicy& buffer, PushPolicy push, unsigned long skip_count)
        : m_ring(buffer.length)
        , m_full(buffer.full)
        , m_push(push)
        , m_skipCount(skip_count)
    { }

    bool empty() const { return m_ring.empty(); }
    bool full() const { return m_ring.full(); }
    std::size_t size() const { return m_ring.size(); }

    // Stores a record. A full buffer overwrites its oldest record, or, with
    // do_nothing and block, answers Full and keeps what it has.
    Offer offer(Item item)
    {
        if (m_ring.full() && m_full != FullPolicy::Overwrite)
            return Offer::Full;
        bool overwrote = m_ring.push(std::move(item)).has_value();
        return overwrote ? Offer::StoredOverOldest : Offer::Stored;
    }

    // Takes what the push policy sends now, oldest first; `passed_over` gets
    // the number of records the policy drops without sending.
    std::vector<Item> take(std::size_t& passed_over)
    {
        std::vector<Item> send;
        passed_over = 0;
        switch (m_push) {
        case PushPolicy::All:
            while (auto item = m_ring.pop())
                send.push_back(std::move(*item));
            break;
        case PushPolicy::Fifo:
            if (auto item = m_ring.pop())
                send.push_back(std::move(*item));
            break;
        case PushPolicy::Skip:
            // One sent, then skip_count passed over, counted across wakes.
            while (auto item = m_ring.pop()) {
                if (m_sinceSent++ % (m_skipCount + 1) == 0)
                    send.push_back(std::move(*item));
                else
                    ++passed_over;
            }
            break;
        case PushPolicy::New:
            while (auto item = m_ring.pop()) {
                if (!send.empty())
                    ++passed_over;
                send.assign(1, std::move(*item));
            }
            break;
        }
        return send;
    }

private:
    RingBuffer<Item> m_ring;
    const FullPolicy m_full;
    const PushPolicy m_push;
    const unsigned long m_skipCount;
    unsigned long long m_sinceSent = 0;
};

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_PUSHQUEUE_H
