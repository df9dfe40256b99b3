#include "ConfigFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tune {

std::string configFileProblem(const ParameterValues& values)
{
    for (const auto& [name, value] : values) {
        bool blank_edge = !value.empty() &&
            (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
             value.back() == '\t');
        if (blank_edge || (!value.empty() && value.back() == '\\') ||
            value.find_first_of("\r\n") != std::string::npos)
            return name + ": the value \"" + value +
                "\" cannot be written to a configuration file as it is";
        if (name.find_first_of(" \t:=#!\r\n") != std::string::npos)
            return "the parameter name \"" + name + "\" cannot be written to a configuration file";
    }
    return "";
}

std::string configFileText(const std::string& component, const std::string& saved_at,
                           const ParameterValues& values)
{
    std::string text =
        "# " + component + ": configuration saved by skyplan-tune at " + saved_at + "\n";
    for (const auto& [name, value] : values)
        text += "conf.default." + name + ": " + value + "\n";
    return text;
}

std::string utcTimestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

std::string saveTargetProblem(const std::string& path)
{
    struct stat info { };
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "" : path + ": " + std::strerror(errno);
    if (S_ISREG(info.st_mode))
        return "";
    const char* what = S_ISDIR(info.st_mode)             ? "a directory"
        : S_ISLNK(info.st_mode)                          ? "a symbolic link"
        : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
        : S_ISFIFO(info.st_mode)                         ? "a pipe"
                                                         : "not a regular file";
    return path + " is " + what + "; only a regular file is written (or a new one made)";
}

std::string writeFileAtomically(const std::string& path, const std::string& text)
{
    std::string problem = saveTargetProblem(path);
    if (!problem.empty())
        return problem;
    const std::string temporary = path + ".part";
    // Not through a link, and only into a regular file of our own.
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return "cannot write " + temporary + ": " + std::strerror(errno);
    struct stat info { };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return "cannot write " + temporary + ": not a regular file";
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string reason = std::strerror(errno);
            close(fd);
            std::remove(temporary.c_str());
            return "cannot write " + temporary + ": " + reason;
        }
        written += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        std::remove(temporary.c_str());
        return "cannot write " + temporary;
    }
    // Asked again just before: the target may have changed meanwhile.
    problem = saveTargetProblem(path);
    if (!problem.empty()) {
        std::remove(temporary.c_str());
        return problem;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return "cannot replace " + path + ": " + reason;
    }
    return "";
}

} // namespace tune
