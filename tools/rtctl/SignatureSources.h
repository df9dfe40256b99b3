// Where rtctl finds the signatures of service interfaces: the two service
// IDLs of this system, built in, and IDL files given on the command line,
// read through Debian's omniidl with rtctl's own back end.
#pragma once

#include "ServiceSignatures.h"

#include <string>
#include <vector>

namespace rtctl {

// Generated at build time from the service IDLs.
extern const char* const kBuiltinSignatures;

// The built-in interfaces, then those of each file (its includes found
// through include_dirs and the file's own directory). Throws Error naming
// the file when omniidl is missing or refuses it.
std::vector<Interface> loadSignatures(const std::vector<std::string>& idl_files,
                                      const std::vector<std::string>& include_dirs);

} // namespace rtctl
