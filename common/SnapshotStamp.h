// The time stamp that names the snapshot files.
//
// It holds the local calendar time of the last snapshot (to the second) and
// the number of that snapshot within its second, so that several snapshots
// in one second get distinct names.
#pragma once

#include <ctime>
#include <functional>

namespace skyplan {

using LocalTimeClock = std::function<std::tm()>;

// The current local time, broken down into calendar fields.
std::tm currentLocalTime();

// True when the nine calendar fields of the two times are equal.
bool sameCalendarTime(const std::tm& a, const std::tm& b);

class SnapshotStamp {
public:
    explicit SnapshotStamp(LocalTimeClock clock = currentLocalTime)
        : m_clock(std::move(clock))
    { }

    // Stamps a new snapshot with the clock's time.
    void stamp() { advance(m_clock()); }

    // Stamps a new snapshot taken at the given time: the sequence number
    // counts on within the same second and starts at 0 in a new one.
    void advance(const std::tm& now);

    // Back to the state after construction: all fields 0, sequence 0.
    void clear();

    const std::tm& time() const { return m_snapshotTime; }
    int sequence() const { return m_snapshotSeq; }

private:
    LocalTimeClock m_clock;
    std::tm m_snapshotTime{};
    int m_snapshotSeq = 0;
};

} // namespace skyplan
