// Whether a connection's reader answers: a failed call marks it stalled, an
// answer serves it again, and failing without a break for the give-up time
// ends it. Time comes in from outside, so the rules are tested without waits.
#ifndef RTM_DATAPORT_CONNECTIONHEALTH_H
#define RTM_DATAPORT_CONNECTIONHEALTH_H

#include <chrono>

namespace RTC {
namespace dataport {

class ConnectionHealth {
public:
    using Clock = std::chrono::steady_clock;
    enum class Change { None, Stalled, Resumed, GiveUp };

    explicit ConnectionHealth(double give_up_seconds)
        : m_giveUp(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(give_up_seconds)))
    { }

    bool stalled() const { return m_stalled; }

    Change answered()
    {
        if (!m_stalled)
            return Change::None;
        m_stalled = false;
        return Change::Resumed;
    }

    Change failed(Clock::time_point now)
    {
        if (!m_stalled) {
            m_stalled = true;
            m_failingSince = now;
            return Change::Stalled;
        }
        return now - m_failingSince >= m_giveUp ? Change::GiveUp : Change::None;
    }

private:
    Clock::duration m_giveUp;
    bool m_stalled = false;
    Clock::time_point m_failingSince;
};

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_CONNECTIONHEALTH_H
