// Names and folders of the snapshots (SnapshotSet.h writes their files).
#pragma once

#include "SnapshotStamp.h"

#include <cstddef>
#include <string>

namespace skyplan {

constexpr const char* skyplanSnapshotFolder = "SkyplanOutPut";
constexpr const char* captureSnapshotFolder = "CaptureOutPut";

// "SkyplanOutPut/Skyplan_YYYYMMDDhhmmss_N.jpg" for the stamp.
std::string skyplanSnapshotFileName(const SnapshotStamp& stamp);

// "CaptureOutPut/CaptureX_YYYYMMDDhhmmss_N.jpg" for slot X = A..H (index 0..7);
// empty for an index outside 0..7.
std::string captureSnapshotFileName(int slot, const SnapshotStamp& stamp);

// The slot letter "A" to "H" of index 0 to 7; nullptr outside that range.
const char* slotLetter(int slot);

// Creates the folder (one level, default permissions) unless something
// exists at the path already; a file of that name counts as present.
// False only when the folder was missing and could not be created.
bool ensureFolder(const char* path);

} // namespace skyplan
