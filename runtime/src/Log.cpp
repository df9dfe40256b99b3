#include "Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace RTC {
namespace log {

namespace {
std::atomic<bool> infoEnabled{true};
std::mutex outputMutex;

void write(const std::string& line)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fprintf(stderr, "[rtm] %s\n", line.c_str());
    std::fflush(stderr);
}
} // namespace

void setInfoEnabled(bool enabled)
{
    infoEnabled = enabled;
}

void info(const std::string& line)
{
    if (infoEnabled)
        write(line);
}

void error(const std::string& line)
{
    write(line);
}

} // namespace log
} // namespace RTC
