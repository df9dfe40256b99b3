// Keeps track of the pending activation tasks of one component's recovery.
#pragma once

#include <condition_variable>
#include <mutex>

namespace skyplan {

// Keeps track of pending activation tasks so that none of them reaches a
// component that is being finalised.
class ActivationGate {
public:
    // Counts a task that is about to start; false once the gate is closed.
    bool enter();
    // Sleeps for the given time; false when the gate closed meanwhile.
    bool sleepUnlessClosed(unsigned milliseconds);
    void leave();
    // Stops pending tasks before they activate, and waits for running ones.
    void closeAndWait();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_pending = 0;
    bool m_closed = false;
};

} // namespace skyplan
