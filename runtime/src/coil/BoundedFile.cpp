#include <coil/BoundedFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace coil {

namespace {

// Why a file of this type is not read, or "" when it is.
std::string refusalFor(mode_t mode)
{
    if (S_ISREG(mode) || S_ISFIFO(mode))
        return "";
    if (S_ISDIR(mode))
        return "is a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    return "is not a regular file or a pipe";
}

std::string sizeText(std::size_t bytes)
{
    if (bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " kB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

FileRead readBoundedFile(const std::string& path, std::size_t limit, std::string& text,
                         std::string& problem)
{
    text.clear();
    problem.clear();
    struct stat info { };
    // Asked before opening: opening a device may already do something.
    if (stat(path.c_str(), &info) != 0) {
        problem = "\"" + path + "\": " + std::strerror(errno);
        return FileRead::Missing;
    }
    std::string refusal = refusalFor(info.st_mode);
    if (refusal.empty() && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > limit)
        refusal = "is larger than " + sizeText(limit);
    if (!refusal.empty()) {
        problem = "\"" + path + "\" " + refusal;
        return FileRead::Refused;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = "\"" + path + "\": " + std::strerror(errno);
        return FileRead::Missing;
    }
    // The path may have changed between stat and open.
    if (fstat(fd, &info) != 0 || !(refusal = refusalFor(info.st_mode)).empty()) {
        close(fd);
        problem = "\"" + path + "\" " + (refusal.empty() ? "cannot be read" : refusal);
        return FileRead::Refused;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            problem = "\"" + path + "\": " + std::strerror(errno);
            close(fd);
            return FileRead::Missing;
        }
        if (got == 0)
            break;
        if (text.size() + static_cast<std::size_t>(got) > limit) {
            close(fd);
            text.clear();
            problem = "\"" + path + "\" is larger than " + sizeText(limit);
            return FileRead::Refused;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return FileRead::Read;
}

} // namespace coil
