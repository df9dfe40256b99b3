#include "SnapshotSet.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyplan {

namespace {

// "Folder/Name.jpg" -> "Folder/.Name.jpg.XXXXXX": hidden, in the same folder
// so that the rename stays on one file system and cannot be half done.
std::string temporaryTemplate(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    return folder + "." + base + ".XXXXXX";
}

bool writeAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool encodeBgrJpeg(unsigned width, unsigned height, const unsigned char* pixels,
                   std::size_t pixelBytes, std::vector<unsigned char>& jpeg)
{
    if (width == 0 || height == 0 || pixels == nullptr ||
        pixelBytes != static_cast<std::size_t>(width) * height * 3)
        return false;
    // The matrix only wraps the caller's bytes; the encoder does not change them.
    const cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC3,
                        const_cast<unsigned char*>(pixels));
    try {
        return cv::imencode(".jpg", image, jpeg) && !jpeg.empty();
    } catch (const cv::Exception&) {
        return false;
    }
}

// Writes to a fresh temporary file from the template; its name in `path`.
bool writeTemporary(std::string& path, const std::vector<unsigned char>& bytes)
{
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    path = name.data();
    // Readable like any file the program writes (mkstemp makes it private);
    // the data reach the disk before the rename makes them the snapshot.
    const bool written =
        ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        return true;
    ::unlink(path.c_str());
    return false;
}

} // namespace

bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string temporary = temporaryTemplate(path);
    if (!writeTemporary(temporary, bytes))
        return false;
    if (::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

SnapshotSet::~SnapshotSet()
{
    abandon();
}

bool SnapshotSet::addBgrJpeg(const std::string& fileName, unsigned width, unsigned height,
                             const unsigned char* pixels, std::size_t pixelBytes)
{
    std::vector<unsigned char> jpeg;
    if (!encodeBgrJpeg(width, height, pixels, pixelBytes, jpeg))
        return false;
    std::string temporary = temporaryTemplate(fileName);
    if (!writeTemporary(temporary, jpeg))
        return false;
    m_pending.push_back(Pending{temporary, fileName});
    return true;
}

bool SnapshotSet::commit()
{
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (::rename(pending[i].temporary.c_str(), pending[i].name.c_str()) == 0)
            continue;
        // Not the whole set: take back what was renamed, drop the rest.
        for (std::size_t done = 0; done < i; ++done)
            ::unlink(pending[done].name.c_str());
        for (std::size_t rest = i; rest < pending.size(); ++rest)
            ::unlink(pending[rest].temporary.c_str());
        return false;
    }
    return true;
}

void SnapshotSet::abandon()
{
    for (const Pending& file : m_pending)
        ::unlink(file.temporary.c_str());
    m_pending.clear();
}

} // namespace skyplan
