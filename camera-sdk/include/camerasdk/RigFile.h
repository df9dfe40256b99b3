#pragma once
// Reading a rig description from its text file (format in capture/README.md).

#include <cstddef>
#include <istream>
#include <string>

#include "camerasdk/RigDescription.h"

namespace skyplan {

// Larger rig files are refused: a rig is a few dozen short lines.
constexpr std::size_t kRigFileMaxBytes = 1024 * 1024;

// On failure *error is one line "NAME:LINE: reason" and rig is unspecified.
// Camera sources are kept as written; see resolveRigSources.
bool parseRig(std::istream& in, const std::string& name, RigDescription& rig, std::string* error);
// The file must be a regular file of at most kRigFileMaxBytes.
bool loadRigFile(const std::string& path, RigDescription& rig, std::string* error);

// Relative file sources in a rig file name files beside the rig file.
void resolveRigSources(RigDescription& rig, const std::string& rigPath);

} // namespace skyplan
