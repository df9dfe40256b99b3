#include "ImageCheck.h"

#include <gtest/gtest.h>

#include <sstream>

namespace skyplan {
namespace {

TEST(CheckImageSize, AcceptsOneTo640AndNamesTheWindowInARefusal)
{
    const std::string empty = "[画像C]input CameraImage data is empty!\n";
    const std::string oversized = "[画像C]input CameraImage data is oversized!\n";
    struct Case {
        std::uint16_t width, height;
        bool accepted;
        std::string message;
    };
    const Case cases[] = {
        {640, 640, true, ""},         {1, 1, true, ""},
        {320, 240, true, ""},         {641, 480, false, oversized},
        {480, 641, false, oversized}, {65535, 65535, false, oversized},
        {0, 700, false, empty},       {700, 0, false, empty},
        {0, 0, false, empty},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(checkImageSize(c.width, c.height, "画像C", err), c.accepted)
            << c.width << "x" << c.height;
        EXPECT_EQ(err.str(), c.message) << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace skyplan
