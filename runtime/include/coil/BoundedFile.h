// Reads a whole configuration file that cannot lie about itself: a regular
// file or a pipe (so `-f <(...)` works), at most a size bound. A directory,
// a device or anything longer than the bound is refused with one line naming
// the file, never read forever nor taken as empty.
#pragma once

#include <cstddef>
#include <string>

namespace coil {

constexpr std::size_t kConfigFileLimit = 1024 * 1024;

enum class FileRead {
    Read, // text holds the whole file
    Missing, // it does not exist or cannot be opened; problem says which
    Refused, // a directory, a device, or over the bound; problem says which
};

FileRead readBoundedFile(const std::string& path, std::size_t limit, std::string& text,
                         std::string& problem);

} // namespace coil
