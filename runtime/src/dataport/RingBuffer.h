// A fixed-length ring of records with the data-port buffer policies: a push
// on a full ring overwrites (and hands back) the oldest entry, a pop on an
// empty ring reports that nothing is waiting.
#ifndef RTM_DATAPORT_RINGBUFFER_H
#define RTM_DATAPORT_RINGBUFFER_H

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace RTC {
namespace dataport {

template <class Item>
class RingBuffer {
public:
    explicit RingBuffer(std::size_t length)
        : m_slots(length == 0 ? 1 : length)
    { }

    std::size_t length() const { return m_slots.size(); }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool full() const { return m_count == m_slots.size(); }

    // Appends an item; on a full ring the oldest one is dropped and returned.
    std::optional<Item> push(Item item)
    {
        std::optional<Item> overwritten;
        if (full())
            overwritten = pop();
        m_slots[(m_first + m_count) % m_slots.size()] = std::move(item);
        ++m_count;
        return overwritten;
    }

    // Changes the number of slots; when fewer than the items held, the oldest
    // ones are dropped and returned.
    std::vector<Item> resize(std::size_t length)
    {
        std::vector<Item> dropped;
        while (m_count > std::max<std::size_t>(length, 1))
            dropped.push_back(std::move(*pop()));
        std::vector<Item> slots(std::max<std::size_t>(length, 1));
        for (std::size_t i = 0; i < m_count; ++i)
            slots[i] = std::move(m_slots[(m_first + i) % m_slots.size()]);
        m_slots.swap(slots);
        m_first = 0;
        return dropped;
    }

    // Removes and returns the oldest item, or nothing when the ring is empty.
    std::optional<Item> pop()
    {
        if (empty())
            return std::nullopt;
        std::optional<Item> oldest(std::move(m_slots[m_first]));
        m_slots[m_first] = Item();
        m_first = (m_first + 1) % m_slots.size();
        --m_count;
        return oldest;
    }

private:
    std::vector<Item> m_slots;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
};

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_RINGBUFFER_H
