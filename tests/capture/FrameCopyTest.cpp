// Frames into record slots: always 8-bit BGR, width x height x 3 bytes,
// shared when whole and copied when a view.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "FrameCopy.h"

namespace {

std::vector<unsigned char> pixelsOf(const RTC::CameraImage& image)
{
    return std::vector<unsigned char>(image.pixels.get_buffer(),
                                      image.pixels.get_buffer() + image.pixels.length());
}

std::vector<unsigned char> bytesOf(const cv::Mat& bgr)
{
    cv::Mat continuous = bgr.clone();
    return std::vector<unsigned char>(continuous.data, continuous.data + continuous.total() * 3);
}

TEST(FrameCopy, ConvertsToThreeChannelBgr)
{
    cv::Mat bgr(5, 7, CV_8UC3);
    cv::randu(bgr, 0, 256);
    cv::Mat gray, bgra, wide;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    bgr.convertTo(wide, CV_16UC3);
    cv::Mat grayAsBgr;
    cv::cvtColor(gray, grayAsBgr, cv::COLOR_GRAY2BGR);

    const std::pair<const char*, std::pair<cv::Mat, cv::Mat>> cases[] = {
        {"bgr", {bgr, bgr}},
        {"gray", {gray, grayAsBgr}},
        {"bgra", {bgra, bgr}},
        {"16-bit", {wide, bgr}}};
    for (const auto& [name, frames] : cases) {
        RTC::CameraImage image;
        cv::Mat kept;
        ASSERT_TRUE(skyplan::putFrameInImage(frames.first, image, kept)) << name;
        EXPECT_EQ(image.width, 7) << name;
        EXPECT_EQ(image.height, 5) << name;
        EXPECT_EQ(pixelsOf(image), bytesOf(frames.second)) << name;
        EXPECT_STREQ(image.format, "") << name;
    }
}

TEST(FrameCopy, ViewWithRowPaddingIsCopiedWithoutIt)
{
    cv::Mat big(10, 10, CV_8UC3);
    cv::randu(big, 0, 256);
    const cv::Mat view = big(cv::Rect(2, 3, 4, 5));
    RTC::CameraImage image;
    cv::Mat kept;
    ASSERT_TRUE(skyplan::putFrameInImage(view, image, kept));
    EXPECT_EQ(image.pixels.length(), 4u * 5u * 3u);
    EXPECT_EQ(pixelsOf(image), bytesOf(view));
    EXPECT_TRUE(image.pixels.release());
}

TEST(FrameCopy, RefusesWhatHasNoBgrFormAndKeepsTheImage)
{
    RTC::CameraImage image;
    image.width = 3;
    image.height = 2;
    const cv::Mat refused[] = {cv::Mat(), cv::Mat(4, 4, CV_8UC2, cv::Scalar(1, 2))};
    cv::Mat kept(1, 1, CV_8UC3);
    for (const cv::Mat& frame : refused) {
        EXPECT_FALSE(skyplan::putFrameInImage(frame, image, kept));
        EXPECT_FALSE(kept.empty());
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
    }
}

// A frame without row padding is published from its own bytes; the image
// keeps it alive, and a later copy never writes into it.
TEST(FrameCopy, SharesWholeFramesAndCopiesViewsIntoItsOwnBuffer)
{
    RTC::CameraImage image;
    cv::Mat kept;
    const unsigned char* shared = nullptr;
    {
        const cv::Mat frame(24, 32, CV_8UC3, cv::Scalar(1, 2, 3));
        shared = frame.data;
        ASSERT_TRUE(skyplan::putFrameInImage(frame, image, kept));
    }
    EXPECT_EQ(image.pixels.get_buffer(), shared);
    EXPECT_EQ(kept.data, shared);
    EXPECT_EQ(image.pixels.length(), 32u * 24u * 3u);
    EXPECT_EQ(image.pixels[0], 1);

    cv::Mat big(20, 20, CV_8UC3, cv::Scalar(4, 5, 6));
    const cv::Mat earlier = kept;
    ASSERT_TRUE(skyplan::putFrameInImage(big(cv::Rect(0, 0, 16, 12)), image, kept));
    EXPECT_NE(image.pixels.get_buffer(), shared);
    EXPECT_TRUE(image.pixels.release());
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(image.pixels.length(), 16u * 12u * 3u);
    EXPECT_EQ(image.pixels[0], 4);
    EXPECT_EQ(earlier.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));

    // Smaller views reuse the image's buffer.
    const unsigned char* own = image.pixels.get_buffer();
    ASSERT_TRUE(skyplan::putFrameInImage(big(cv::Rect(0, 0, 8, 6)), image, kept));
    EXPECT_EQ(image.pixels.get_buffer(), own);
    EXPECT_EQ(image.pixels.length(), 8u * 6u * 3u);
}

} // namespace
