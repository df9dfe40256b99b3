// What dump makes of image records it cannot save as they say, and of the
// field's letter case; the formats themselves are shown across processes.
#include "ImageFile.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

namespace {

RTC::CameraImage image(const char* format, int width, int height,
                       std::vector<unsigned char> payload)
{
    RTC::CameraImage record;
    record.width = static_cast<CORBA::UShort>(width);
    record.height = static_cast<CORBA::UShort>(height);
    record.bpp = 24; // whatever it says, the payload's size decides
    record.format = format;
    record.pixels.length(static_cast<CORBA::ULong>(payload.size()));
    for (std::size_t i = 0; i < payload.size(); ++i)
        record.pixels[static_cast<CORBA::ULong>(i)] = payload[i];
    return record;
}

TEST(ImageFile, RefusesWhatTheRecordDoesNotHold)
{
    struct Case {
        RTC::CameraImage record;
        const char* error;
    } cases[] = {
        {image("", 2, 2, std::vector<unsigned char>(10)),
         "2 x 2 with 10 bytes, no whole number of bytes per pixel"},
        {image("bgr", 2, 2, std::vector<unsigned char>(8)),
         "2 per pixel, where format \"bgr\" takes 1, 3 or 4"},
        {image("rgb", 2, 2, std::vector<unsigned char>(4)),
         "1 per pixel, where format \"rgb\" takes 3 or 4"},
        {image("JPEG", 2, 2, std::vector<unsigned char>(12, 0x42)),
         "its 12 bytes are no jpeg file"},
        {image("png", 1, 1, {0xFF, 0xD8, 0xFF, 0xE0}), "its 4 bytes are no png file"},
        {image("yuyv", 2, 1, std::vector<unsigned char>(4)),
         "format \"yuyv\" is none dump can save"},
    };
    for (const auto& c : cases) {
        rtctl::ImageFile file = rtctl::imageFile(c.record);
        EXPECT_FALSE(file.ok) << c.error;
        EXPECT_NE(file.error.find(c.error), std::string::npos) << file.error;
        EXPECT_EQ(file.error.find('\n'), std::string::npos) << file.error;
    }
}

TEST(ImageFile, ReadsTheFormatInAnyCaseAndIgnoresBpp)
{
    for (const char* format : {"RGB", "Rgb", "rGb"}) {
        rtctl::ImageFile file = rtctl::imageFile(image(format, 1, 1, {10, 20, 30}));
        ASSERT_TRUE(file.ok) << file.error;
        EXPECT_EQ(file.kind, "rgb");
        cv::Mat saved = cv::imdecode(file.bytes, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(saved.type(), CV_8UC3);
        EXPECT_EQ(saved.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10)); // stored blue first
    }
    rtctl::ImageFile grey = rtctl::imageFile(image("Mono", 2, 1, {7, 9}));
    ASSERT_TRUE(grey.ok) << grey.error;
    EXPECT_EQ(grey.kind, "gray");
    EXPECT_EQ(grey.extension, ".png");
}

} // namespace
