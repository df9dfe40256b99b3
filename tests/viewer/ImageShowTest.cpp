#include "ImageShow.h"

#include <gtest/gtest.h>

#include <omniORB4/minorCode.h>

#include <sstream>

#include "RecordingWindowSystem.h"

namespace skyplan {
namespace {

RTC::CameraImage imageOf(unsigned short width, unsigned short height, CORBA::ULong byteCount)
{
    RTC::CameraImage image;
    image.width = width;
    image.height = height;
    image.pixels.length(byteCount);
    for (CORBA::ULong i = 0; i < byteCount; ++i)
        image.pixels[i] = static_cast<CORBA::Octet>(i + 1);
    return image;
}

// True when `run` raises the ORB's index-out-of-range error.
template <class Run>
bool raisesIndexError(Run run)
{
    try {
        run();
    } catch (const CORBA::BAD_PARAM& e) {
        return e.minor() == omni::BAD_PARAM_IndexOutOfRange;
    }
    return false;
}

TEST(ShowImage, OpensTheWindowAndShowsTheRecordsPixels)
{
    RecordingWindowSystem windows;
    std::ostringstream err;
    showImage(windows, "画像A", imageOf(2, 2, 20), err);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"named 画像A", "show 画像A"}));
    ASSERT_EQ(windows.shown.size(), 1u);
    const cv::Mat& shown = windows.shown[0].image;
    ASSERT_EQ(shown.size(), cv::Size(2, 2));
    EXPECT_EQ(shown.at<cv::Vec3b>(1, 1), cv::Vec3b(10, 11, 12)); // only the first 12 bytes count
    EXPECT_EQ(err.str(), "");
}

TEST(ShowImage, ShortPixelSequencesAreShownWithTheRestBlack)
{
    RecordingWindowSystem windows;
    std::ostringstream err;
    showImage(windows, "画像A", imageOf(2, 1, 4), err);
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].image.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(windows.shown[0].image.at<cv::Vec3b>(0, 1), cv::Vec3b(4, 0, 0));
}

TEST(ShowImage, RefusedSizesTouchNoWindow)
{
    struct Case {
        unsigned short width, height;
        std::string line;
    };
    const Case cases[] = {
        {0, 700, "[画像B]input CameraImage data is empty!\n"},
        {641, 480, "[画像B]input CameraImage data is oversized!\n"},
    };
    for (const Case& c : cases) {
        RecordingWindowSystem windows;
        std::ostringstream err;
        showImage(windows, "画像B", imageOf(c.width, c.height, 30), err);
        EXPECT_TRUE(windows.calls.empty()) << c.width << "x" << c.height;
        EXPECT_EQ(err.str(), c.line);
    }
}

TEST(ShowImage, AValidSizeWithoutPixelBytesIsAnIndexErrorBeforeAnyWindowCall)
{
    RecordingWindowSystem windows;
    std::ostringstream err;
    EXPECT_TRUE(raisesIndexError([&] { showImage(windows, "画像A", imageOf(320, 240, 0), err); }));
    EXPECT_TRUE(windows.calls.empty());
}

TEST(CameraImageAt, ReachesOnlyTheEntriesTheRecordHolds)
{
    RTC::MultiCameraImages record;
    record.images.length(4);
    for (CORBA::ULong i = 0; i < 4; ++i)
        record.images[i].width = static_cast<unsigned short>(10 + i);
    for (CORBA::ULong i = 0; i < 4; ++i)
        EXPECT_EQ(cameraImageAt(record, i).width, 10 + i);
    EXPECT_TRUE(raisesIndexError([&] { cameraImageAt(record, 4); }));
    EXPECT_TRUE(raisesIndexError([&] { cameraImageAt(record, 7); }));
    record.images.length(0);
    EXPECT_TRUE(raisesIndexError([&] { cameraImageAt(record, 0); }));
}

} // namespace
} // namespace skyplan
