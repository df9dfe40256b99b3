#include "coil/WakeWord.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace RTC {

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex word must be a plain 32-bit word");

long futex(std::atomic<std::uint32_t>& word, int op, std::uint32_t value, const timespec* deadline)
{
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op | FUTEX_PRIVATE_FLAG,
                   value, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

} // namespace

bool WakeWord::waitUntil(std::uint32_t seen, std::chrono::steady_clock::time_point deadline)
{
    // steady_clock is CLOCK_MONOTONIC, the clock of FUTEX_WAIT_BITSET's
    // absolute deadline.
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    if (since_epoch.count() <= 0)
        return true;
    timespec at;
    at.tv_sec = static_cast<time_t>(since_epoch.count() / 1000000000);
    at.tv_nsec = static_cast<long>(since_epoch.count() % 1000000000);
    if (futex(m_word, FUTEX_WAIT_BITSET, seen, &at) == 0)
        return false;
    return errno == ETIMEDOUT;
}

void WakeWord::wait(std::uint32_t seen)
{
    futex(m_word, FUTEX_WAIT_BITSET, seen, nullptr);
}

void WakeWord::wakeAll()
{
    m_word.fetch_add(1, std::memory_order_release);
    futex(m_word, FUTEX_WAKE_BITSET, INT_MAX, nullptr);
}

} // namespace RTC
