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
  explicit RefreshInterval(std::chrono::milliseconds interval) : m_interval(interval) {}
  bool due(ViewerClock::time_point now) const { return !m_asked || now - m_last >= m_interval; }
  void done(ViewerClock::time_point now) {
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
  static constexpr std::chrono::milliseconds kIdleInterval{40};

  void shown() { m_shown = true; }
  bool due(ViewerClock::time_point now) const { return m_shown || m_idle.due(now); }
  void polled(ViewerClock::time_point now) {
    m_shown = false;
    m_idle.done(now);
  }

 private:
  bool m_shown = false;
  RefreshInterval m_idle{kIdleInterval};
};

}  // namespace skyplan
