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

namespace {

TEST(FramePut, ABgrFrameIsReferredToAndAnyOtherIsCopiedWithoutTouchingIt)
{
  cv::Mat bgr(6, 8, CV_8UC3);
  cv::randu(bgr, 0, 256);
  const std::vector<unsigned char> original = bytesOf(bgr);
  RTC::CameraImage image;
  cv::Mat keep;
  ASSERT_TRUE(skyplan::putFrameInImage(bgr, image, keep));
  EXPECT_EQ(image.pixels.get_buffer(), bgr.data);
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 6);
  EXPECT_EQ(pixelsOf(image), original);

  // The next frame of the slot needs converting: it goes to storage of the
  // image's own, never into the frame referred to before.
  const cv::Mat next_frames[] = {cv::Mat(3, 4, CV_8UC1, cv::Scalar(9)),
                                 cv::Mat(12, 12, CV_8UC3, cv::Scalar(1, 2, 3))(cv::Rect(1, 1, 4, 3))};
  for (const cv::Mat& next : next_frames) {
    RTC::CameraImage slot;
    cv::Mat held;
    ASSERT_TRUE(skyplan::putFrameInImage(bgr, slot, held));
    ASSERT_TRUE(skyplan::putFrameInImage(next, slot, held));
    EXPECT_NE(slot.pixels.get_buffer(), bgr.data);
    EXPECT_EQ(slot.pixels.length(), 4u * 3u * 3u);
    EXPECT_EQ(slot.pixels[0], next.channels() == 1 ? 9 : 1);
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(bytesOf(bgr), original);
  }
}

TEST(FramePut, TheReferredPixelsLiveAsLongAsTheSlotHoldsThem)
{
  RTC::CameraImage image;
  cv::Mat keep;
  {
    cv::Mat frame(4, 4, CV_8UC3, cv::Scalar(7, 8, 9));
    ASSERT_TRUE(skyplan::putFrameInImage(frame, image, keep));
  }
  EXPECT_EQ(image.pixels.get_buffer(), keep.data);
  EXPECT_EQ(image.pixels[2], 9);
  // A copy of the image owns its pixels.
  RTC::CameraImage copy(image);
  EXPECT_NE(copy.pixels.get_buffer(), keep.data);
  EXPECT_EQ(pixelsOf(copy), pixelsOf(image));
}

}  // namespace
