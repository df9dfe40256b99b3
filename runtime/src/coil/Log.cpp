#include "coil/Log.h"

#include "manager/ManagerConfig.h"

#include <coil/stringutil.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace RTC {
namespace log {

namespace {

struct Output {
    std::FILE* stream;
    bool owned;
};

std::mutex outputMutex;
std::atomic<bool> infoEnabled{true};
std::atomic<int> threshold{static_cast<int>(Level::Info)};
std::string dateFormat = "%b %d %H:%M:%S";
std::vector<Output> outputs; // empty: standard error

std::string timeText()
{
    if (dateFormat.empty())
        return std::string();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    std::size_t length = std::strftime(text, sizeof text, dateFormat.c_str(), &local);
    return std::string(text, length) + " ";
}

void write(Level level, const std::string& line)
{
    if (static_cast<int>(level) > threshold.load())
        return;
    std::lock_guard<std::mutex> lock(outputMutex);
    const std::string text = timeText() + "[rtm] " + line + "\n";
    if (outputs.empty()) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        return;
    }
    for (const auto& output : outputs) {
        std::fputs(text.c_str(), output.stream);
        std::fflush(output.stream);
    }
}

} // namespace

bool parseLevel(const std::string& text, Level& level)
{
    static const char* const names[] = {"SILENT", "FATAL", "ERROR",   "WARN",    "INFO",
                                        "DEBUG",  "TRACE", "VERBOSE", "PARANOID"};
    std::string upper;
    for (char c : coil::trim(text))
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < static_cast<int>(sizeof names / sizeof names[0]); ++i) {
        if (upper == names[i]) {
            level = static_cast<Level>(i);
            return true;
        }
    }
    return false;
}

std::string expandFileName(const std::string& pattern, long pid)
{
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'p') {
            name += std::to_string(pid);
            ++i;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

std::vector<std::string> configure(const coil::Properties& config, long pid)
{
    std::vector<std::string> problems;
    std::vector<Output> opened;
    std::string files = config.getProperty("logger.file_name");
    std::size_t begin = 0;
    while (begin <= files.size()) {
        std::size_t comma = files.find(',', begin);
        std::string name = coil::trim(
            files.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        begin = comma == std::string::npos ? files.size() + 1 : comma + 1;
        if (name.empty())
            continue;
        std::string lower;
        for (char c : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "stderr") {
            opened.push_back({stderr, false});
        } else if (lower == "stdout") {
            opened.push_back({stdout, false});
        } else {
            std::string path = expandFileName(name, pid);
            std::FILE* file = std::fopen(path.c_str(), "a");
            if (file == nullptr)
                problems.push_back("logger.file_name: cannot open \"" + path +
                                   "\"; writing to standard error");
            else
                opened.push_back({file, true});
        }
    }
    if (!problems.empty() && opened.empty())
        opened.push_back({stderr, false});

    Level level = Level::Info;
    parseLevel(config.getProperty("logger.log_level", "INFO"),
               level); // a bad value was reported when read
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        for (const auto& output : outputs)
            if (output.owned)
                std::fclose(output.stream);
        outputs = opened;
        dateFormat = config.getProperty("logger.date_format", "%b %d %H:%M:%S");
        infoEnabled = coil::toBool(config.getProperty("logger.enable", "YES"), "YES", "NO", true);
        threshold = static_cast<int>(level);
    }
    return problems;
}

void setInfoEnabled(bool enabled)
{
    infoEnabled = enabled;
}

void error(const std::string& line)
{
    write(Level::Error, line);
}

void warn(const std::string& line)
{
    write(Level::Warn, line);
}

void info(const std::string& line)
{
    if (infoEnabled)
        write(Level::Info, line);
}

void debug(const std::string& line)
{
    if (infoEnabled)
        write(Level::Debug, line);
}

} // namespace log
} // namespace RTC
