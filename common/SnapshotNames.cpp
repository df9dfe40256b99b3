#include "SnapshotFiles.h"

#include <cstdio>
#include <sys/stat.h>

namespace skyplan {

namespace {

// Both names are formatted into a zeroed 128-byte buffer, as they always were.
constexpr std::size_t nameBufferSize = 128;

} // namespace

std::string skyplanSnapshotFileName(const SnapshotStamp& stamp)
{
    const std::tm& t = stamp.time();
    char name[nameBufferSize] = {};
    std::snprintf(name, sizeof name, "SkyplanOutPut/Skyplan_%04d%02d%02d%02d%02d%02d_%d.jpg",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  stamp.sequence());
    return name;
}

const char* slotLetter(int slot)
{
    static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    return slot >= 0 && slot < 8 ? letters[slot] : nullptr;
}

std::string captureSnapshotFileName(int slot, const SnapshotStamp& stamp)
{
    const char* letter = slotLetter(slot);
    if (letter == nullptr)
        return std::string();
    const std::tm& t = stamp.time();
    char name[nameBufferSize] = {};
    std::snprintf(name, sizeof name, "CaptureOutPut/Capture%s_%04d%02d%02d%02d%02d%02d_%d.jpg",
                  letter, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  stamp.sequence());
    return name;
}

bool ensureFolder(const char* path)
{
    struct stat info { };
    if (::stat(path, &info) == 0)
        return true;
    return ::mkdir(path, 0777) == 0;
}

} // namespace skyplan
