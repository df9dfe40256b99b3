// Frames into record slots: always 8-bit BGR, width x height x 3 bytes.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "FrameCopy.h"

namespace {

std::vector<unsigned char> pixelsOf(const RTC::CameraImage& image)
{
  return std::vector<unsigned char>(image.pixels.get_buffer(), image.pixels.get_buffer() + image.pixels.length());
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
      {"bgr", {bgr, bgr}}, {"gray", {gray, grayAsBgr}}, {"bgra", {bgra, bgr}}, {"16-bit", {wide, bgr}}};
  for (const auto& [name, frames] : cases) {
    RTC::CameraImage image;
    ASSERT_TRUE(skyplan::copyFrameToImage(frames.first, image)) << name;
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
  ASSERT_TRUE(skyplan::copyFrameToImage(view, image));
  EXPECT_EQ(image.pixels.length(), 4u * 5u * 3u);
  EXPECT_EQ(pixelsOf(image), bytesOf(view));
}

TEST(FrameCopy, RefusesWhatHasNoBgrFormAndKeepsTheImage)
{
  RTC::CameraImage image;
  image.width = 3;
  image.height = 2;
  const cv::Mat refused[] = {cv::Mat(), cv::Mat(4, 4, CV_8UC2, cv::Scalar(1, 2))};
  for (const cv::Mat& frame : refused) {
    EXPECT_FALSE(skyplan::copyFrameToImage(frame, image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
  }
}

TEST(FrameCopy, ReusesThePixelBufferForSmallerFrames)
{
  RTC::CameraImage image;
  ASSERT_TRUE(skyplan::copyFrameToImage(cv::Mat(24, 32, CV_8UC3, cv::Scalar(1, 2, 3)), image));
  const unsigned char* buffer = image.pixels.get_buffer();
  ASSERT_TRUE(skyplan::copyFrameToImage(cv::Mat(12, 16, CV_8UC3, cv::Scalar(4, 5, 6)), image));
  EXPECT_EQ(image.pixels.get_buffer(), buffer);
  EXPECT_EQ(image.pixels.length(), 16u * 12u * 3u);
  EXPECT_EQ(image.pixels[0], 4);
}

}  // namespace
