#pragma once
// The capture's snapshot: one stamp per snapshot pass and one JPEG file per
// served slot, kept as a whole set or not at all.

#include <cstdint>

#include "CaptureAction.h"
#include "Console.h"
#include "SnapshotSet.h"
#include "SnapshotStamp.h"

#include <rtm/idl/InterfaceDataTypesSkel.h>

namespace skyplan {

class SnapshotWriter {
public:
    SnapshotWriter(Console& console, LocalTimeClock clock)
        : m_console(console)
        , m_stamp(std::move(clock))
    { }

    // At the start of a pass: files of an unfinished snapshot go, and a
    // snapshot pass takes its stamp.
    void startPass(CaptureAction action)
    {
        m_files.abandon();
        if (action == CaptureAction::Snapshot)
            takeStamp();
    }
    void takeStamp() { m_stamp.stamp(); }

    // Writes the slot's image of the record under a temporary name.
    bool save(const RTC::MultiCameraImages& record, std::uint32_t slot);
    // A pass that failed: no file of its snapshot is kept.
    void abandon() { m_files.abandon(); }
    // Every slot written: the set gets its names, or none of it is kept.
    bool commit();

    // Deactivation: the next snapshot is the first of its second again.
    void clear() { m_stamp.clear(); }
    const SnapshotStamp& stamp() const { return m_stamp; }

private:
    Console& m_console;
    SnapshotStamp m_stamp; // m_snapshotTime, m_snapshotSeq
    SnapshotSet m_files; // the files of the snapshot being taken
};

} // namespace skyplan
