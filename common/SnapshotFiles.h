// Names, folders and JPEG files of the snapshots.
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

// Writes height rows of width pixels (3 bytes each, blue, green, red, no
// padding) as a JPEG file with the encoder's default settings. False when the
// size is empty, pixelBytes does not equal width * height * 3 (the image is
// never filled from more or fewer bytes than it holds), or the file cannot be
// written.
bool writeBgrJpeg(const std::string& fileName, unsigned width, unsigned height,
                  const unsigned char* pixels, std::size_t pixelBytes);

} // namespace skyplan
