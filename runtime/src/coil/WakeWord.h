// A word a thread sleeps on until another thread changes it or a deadline
// passes: a condition variable's job without its mutex hand-over. A periodic
// thread's timed-out wait is then one system call; glibc's condition
// variable takes its mutex back as contended and adds a wake call per tick.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace RTC {

class WakeWord {
public:
    // Read before checking what the wait is for, and pass it to the wait:
    // a change made after the check then ends the wait at once.
    std::uint32_t current() const { return m_word.load(std::memory_order_acquire); }
    // Sleeps while the word holds `seen`, at most until `deadline`; true
    // when the deadline passed. May also return early for no reason.
    bool waitUntil(std::uint32_t seen, std::chrono::steady_clock::time_point deadline);
    void wait(std::uint32_t seen);
    // Changes the word and wakes every thread sleeping on it.
    void wakeAll();

private:
    std::atomic<std::uint32_t> m_word{0};
};

} // namespace RTC
