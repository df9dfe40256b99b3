#pragma once
// When the viewer hands window events to HighGUI and asks a window its size.
// Each of these costs the window system a round of work, so they are done
// when a picture needs them, and otherwise only every so often.

#include <chrono>

namespace skyplan {

using ViewerClock = std::chrono::steady_clock;

// Something asked of the window system at most once per interval; the
// first ask is always due.
class RefreshInterval {
public:
    explicit RefreshInterval(std::chrono::milliseconds interval)
        : m_interval(interval)
    { }
    bool due(ViewerClock::time_point now) const { return !m_asked || now - m_last >= m_interval; }
    void done(ViewerClock::time_point now)
    {
        m_asked = true;
        m_last = now;
    }
    // The next ask is due whatever the time.
    void forget() { m_asked = false; }

private:
    std::chrono::milliseconds m_interval;
    bool m_asked = false;
    ViewerClock::time_point m_last{};
};

// Window events are processed in every cycle that showed a picture (it is
// painted then), and in idle cycles often enough for the user's resizing,
// closing and exposures to be answered promptly.
class EventPolling {
public:
    static constexpr std::chrono::milliseconds kIdleInterval{100};

    void shown() { m_shown = true; }
    bool due(ViewerClock::time_point now) const { return m_shown || m_idle.due(now); }
    void polled(ViewerClock::time_point now)
    {
        m_shown = false;
        m_idle.done(now);
    }

private:
    bool m_shown = false;
    RefreshInterval m_idle{kIdleInterval};
};

// How long the 10 ms key wait sleeps: what is left of the interval since the
// previous wait began. A cycle that its execution context already runs at
// that interval so does not sleep here, which would wake its thread twice per
// cycle; a cycle woken early by a record is still held to the interval.
// Counted from the beginnings, so a sleep once does not carry over into
// every later cycle.
class WaitPacing {
public:
    // Shorter sleeps are skipped: the wake-up would cost more than it paces.
    static constexpr std::chrono::milliseconds kShortestSleep{2};

    // A wait begins now: how long it sleeps.
    ViewerClock::duration begin(ViewerClock::time_point now, std::chrono::milliseconds interval)
    {
        const bool first = !m_begun;
        const ViewerClock::duration left = m_lastBegin + interval - now;
        m_begun = true;
        m_lastBegin = now;
        return !first && left >= kShortestSleep ? left : ViewerClock::duration::zero();
    }

private:
    bool m_begun = false;
    ViewerClock::time_point m_lastBegin{};
};

} // namespace skyplan
