#include <client/ImageHeader.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

namespace client {

namespace {

std::uint32_t bigEndian(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

std::uint32_t littleEndian(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

bool pngSize(const std::vector<unsigned char>& head, ImageSize& size, std::string& reason)
{
    // Signature, then the IHDR chunk: length, "IHDR", width, height.
    if (head.size() < 24 || std::memcmp(&head[12], "IHDR", 4) != 0) {
        reason = "its PNG header is cut or has no IHDR chunk";
        return false;
    }
    size.width = bigEndian(&head[16], 4);
    size.height = bigEndian(&head[20], 4);
    return true;
}

// The first start-of-frame marker carries the size; the segments before it
// are skipped by their lengths.
bool jpegSize(std::ifstream& in, ImageSize& size, std::string& reason)
{
    in.seekg(2);
    unsigned char marker[4];
    while (in.read(reinterpret_cast<char*>(marker), 2)) {
        if (marker[0] != 0xFF) {
            reason = "its JPEG header is damaged";
            return false;
        }
        const unsigned char kind = marker[1];
        if (kind == 0xFF) { // fill byte
            in.seekg(-1, std::ios::cur);
            continue;
        }
        if (kind == 0xD8 || kind == 0x01 || (kind >= 0xD0 && kind <= 0xD7))
            continue; // markers without a segment
        if (!in.read(reinterpret_cast<char*>(marker + 2), 2))
            break;
        const std::uint32_t length = bigEndian(marker + 2, 2);
        if (length < 2) {
            reason = "its JPEG header is damaged";
            return false;
        }
        const bool start_of_frame =
            kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC;
        if (start_of_frame) {
            unsigned char frame[5];
            if (!in.read(reinterpret_cast<char*>(frame), 5))
                break;
            size.height = bigEndian(frame + 1, 2);
            size.width = bigEndian(frame + 3, 2);
            return true;
        }
        in.seekg(static_cast<std::streamoff>(length) - 2, std::ios::cur);
    }
    reason = "its JPEG header ends before the image size";
    return false;
}

bool bmpSize(const std::vector<unsigned char>& head, ImageSize& size, std::string& reason)
{
    if (head.size() < 26) {
        reason = "its BMP header is cut";
        return false;
    }
    const std::uint32_t header = littleEndian(&head[14], 4);
    if (header == 12) {
        size.width = littleEndian(&head[18], 2);
        size.height = littleEndian(&head[20], 2);
        return true;
    }
    // Width and height are signed; a negative height means top-down rows.
    const std::int32_t width = static_cast<std::int32_t>(littleEndian(&head[18], 4));
    const std::int32_t height = static_cast<std::int32_t>(littleEndian(&head[22], 4));
    size.width = static_cast<std::uint64_t>(width < 0 ? -static_cast<std::int64_t>(width) : width);
    size.height =
        static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    return true;
}

// "P6 <white space/comments> width height maxval".
bool pnmSize(const std::vector<unsigned char>& head, ImageSize& size, std::string& reason)
{
    std::uint64_t numbers[2] = {0, 0};
    std::size_t i = 2;
    for (int n = 0; n < 2; ++n) {
        while (i < head.size() && (std::isspace(head[i]) || head[i] == '#')) {
            if (head[i] == '#')
                while (i < head.size() && head[i] != '\n')
                    ++i;
            else
                ++i;
        }
        std::size_t digits = 0;
        while (i < head.size() && std::isdigit(head[i]) && digits < 12) {
            numbers[n] = numbers[n] * 10 + (head[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits == 12) {
            reason = "its PNM header has no plain width and height";
            return false;
        }
    }
    size.width = numbers[0];
    size.height = numbers[1];
    return true;
}

} // namespace

bool readImageSize(const std::string& path, ImageSize& size, std::string& reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "cannot be opened";
        return false;
    }
    std::vector<unsigned char> head(512);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    in.clear();
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (head.size() >= 8 && std::memcmp(head.data(), png, 8) == 0)
        return pngSize(head, size, reason);
    if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return jpegSize(in, size, reason);
    if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M')
        return bmpSize(head, size, reason);
    if (head.size() >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6'))
        return pnmSize(head, size, reason);
    reason = "is not a PNG, JPEG, BMP or binary PNM image";
    return false;
}

} // namespace client
