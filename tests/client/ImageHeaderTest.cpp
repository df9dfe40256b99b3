// rtctl's reading of an image's declared size from its header alone.
#include <gtest/gtest.h>

#include <client/ImageHeader.h>
#include "TempDir.h"

#include <fstream>
#include <string>

using skyplan::test::TempDir;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += static_cast<char>(v);
    return text;
}

std::string png(unsigned width, unsigned height)
{
    auto be = [](unsigned v) {
        return bytes({int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)});
    };
    return bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}) + be(13) + "IHDR" + be(width) +
        be(height) + bytes({8, 2, 0, 0, 0});
}

std::string jpeg(unsigned width, unsigned height)
{
    // SOI, an APP0 segment to skip, then SOF0 with height and width.
    return bytes({0xFF,
                  0xD8,
                  0xFF,
                  0xE0,
                  0,
                  6,
                  'J',
                  'F',
                  'I',
                  'F',
                  0xFF,
                  0xC0,
                  0,
                  11,
                  8,
                  int(height >> 8),
                  int(height & 255),
                  int(width >> 8),
                  int(width & 255),
                  3});
}

std::string bmp(int width, int height)
{
    auto le = [](int v) {
        return bytes({v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >> 24) & 255});
    };
    return std::string("BM") + le(0) + le(0) + le(54) + le(40) + le(width) + le(height) +
        bytes({1, 0, 24, 0});
}

TEST(ImageHeader, DeclaredSizesAndBrokenHeaders)
{
    struct Case {
        const char* what;
        std::string content;
        bool ok;
        std::uint64_t width, height;
    };
    const Case cases[] = {
        {"png", png(15000, 15000), true, 15000, 15000},
        {"png near the 32-bit limit", png(0xFFFFFFFF, 2), true, 0xFFFFFFFF, 2},
        {"jpeg after another segment", jpeg(640, 480), true, 640, 480},
        {"bmp bottom-up", bmp(320, 240), true, 320, 240},
        {"bmp top-down", bmp(320, -240), true, 320, 240},
        {"pnm with a comment", "P6\n# made by hand\n1920 1080\n255\n", true, 1920, 1080},
        {"png cut in its header", png(10, 10).substr(0, 20), false, 0, 0},
        {"jpeg without a frame", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0}), false, 0, 0},
        {"pnm with a huge number", "P6 1234567890123 1 255\n", false, 0, 0},
        {"text", "not an image at all", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    TempDir dir("image-header");
    for (const Case& c : cases) {
        const std::string path = dir.write("image", c.content);
        client::ImageSize size;
        std::string reason;
        EXPECT_EQ(client::readImageSize(path, size, reason), c.ok) << c.what << ": " << reason;
        if (c.ok) {
            EXPECT_EQ(size.width, c.width) << c.what;
            EXPECT_EQ(size.height, c.height) << c.what;
        } else {
            EXPECT_FALSE(reason.empty()) << c.what;
        }
    }
    client::ImageSize size;
    std::string reason;
    EXPECT_FALSE(client::readImageSize(dir.file("missing"), size, reason));
}

} // namespace
