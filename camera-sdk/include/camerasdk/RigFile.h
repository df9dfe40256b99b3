#pragma once
// Reading a rig description from its text file (format in capture/README.md).

#include <istream>
#include <string>

#include "camerasdk/RigDescription.h"

namespace skyplan {

// On failure *error is one line "NAME:LINE: reason" and rig is unspecified.
// Camera sources are kept as written; see resolveRigSources.
bool parseRig(std::istream& in, const std::string& name, RigDescription& rig, std::string* error);
bool loadRigFile(const std::string& path, RigDescription& rig, std::string* error);

// Relative file sources in a rig file name files beside the rig file.
void resolveRigSources(RigDescription& rig, const std::string& rigPath);

}  // namespace skyplan
