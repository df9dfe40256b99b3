// The pixel size an image file declares in its header, read without
// decoding it: a small file may declare an image of gigabytes.
#pragma once

#include <cstdint>
#include <string>

namespace client {

// Images that inject reads: 16 megapixels (4096 x 4096), a record of 48 MB.
constexpr std::uint64_t kMaxImagePixels = 4096ull * 4096ull;

struct ImageSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The declared size of a PNG, JPEG, BMP or binary PNM (P5, P6) file. False
// with a reason when the file cannot be read, is of another format, or its
// header is cut or inconsistent.
bool readImageSize(const std::string& path, ImageSize& size, std::string& reason);

} // namespace client
