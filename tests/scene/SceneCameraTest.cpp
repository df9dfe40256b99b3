#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "scene/SceneCamera.h"
#include "scene/Yard.h"

namespace skyplan {
namespace {

int countPixels(const cv::Mat& img, const cv::Vec3b& value)
{
    int n = 0;
    for (int r = 0; r < img.rows; ++r)
        for (int c = 0; c < img.cols; ++c)
            n += img.at<cv::Vec3b>(r, c) == value;
    return n;
}

TEST(SceneCamera, RefusesAnythingButSlotsAToH)
{
    for (char slot : {'@', 'I', 'a', 'h', '\0', 'Z', '1'}) {
        cv::Mat out(10, 10, CV_8UC3);
        EXPECT_FALSE(renderSceneCamera(slot, 0, out)) << "slot " << int(slot);
        EXPECT_TRUE(out.empty()) << "slot " << int(slot);
    }
}

TEST(SceneCamera, EverySlotShowsSkyAboveGround)
{
    for (char slot = 'A'; slot <= 'H'; ++slot) {
        cv::Mat frame;
        ASSERT_TRUE(renderSceneCamera(slot, 7, frame)) << slot;
        ASSERT_EQ(frame.type(), CV_8UC3);
        ASSERT_EQ(frame.cols, 320);
        ASSERT_EQ(frame.rows, 240);
        // Sky (blue above red) in the top rows, no sky in the bottom rows: a
        // frame upside down would put the ground where the composer never looks.
        const cv::Scalar top = cv::mean(frame.rowRange(30, 90));
        const cv::Scalar bottom = cv::mean(frame.rowRange(200, 240));
        EXPECT_GT(top[0], top[2] + 40) << slot;
        EXPECT_LT(bottom[0], bottom[2] + 40) << slot;
    }
}

TEST(SceneCamera, SameIndexSamePictureAndObjectsMove)
{
    cv::Mat first, again, later;
    for (char slot : {'A', 'E'}) {
        renderSceneCamera(slot, 30, first);
        renderSceneCamera(slot, 30, again);
        renderSceneCamera(slot, 55, later);
        EXPECT_EQ(cv::norm(first, again, cv::NORM_INF), 0) << slot;
        EXPECT_GT(cv::norm(first, later, cv::NORM_L1), 0) << slot << " shows no moving object";
    }
    renderGroundPlane(30, first);
    renderGroundPlane(30, again);
    renderGroundPlane(55, later);
    EXPECT_EQ(cv::norm(first, again, cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(first, later, cv::NORM_L1), 0);
}

// The composer turns black into background and lets the second layer
// overwrite background grey, so the scene must never contain either colour.
TEST(SceneCamera, NeverPaintsBlackOrBackgroundGrey)
{
    const cv::Vec3b black(0, 0, 0), grey(205, 205, 205);
    for (long f : {0L, 41L, 333L}) {
        cv::Mat img;
        renderGroundPlane(f, img);
        ASSERT_EQ(img.size(), cv::Size(471, 495));
        EXPECT_EQ(countPixels(img, black), 0) << "ground, frame " << f;
        EXPECT_EQ(countPixels(img, grey), 0) << "ground, frame " << f;
        for (char slot = 'A'; slot <= 'H'; ++slot) {
            renderSceneCamera(slot, f, img);
            EXPECT_EQ(countPixels(img, black), 0) << slot << ", frame " << f;
            EXPECT_EQ(countPixels(img, grey), 0) << slot << ", frame " << f;
        }
    }
}

TEST(SceneCamera, ThreadsRenderTheSameFramesAsOneThread)
{
    std::vector<cv::Mat> parallel(8), serial(8);
    std::vector<std::thread> threads;
    for (int s = 0; s < 8; ++s)
        threads.emplace_back(
            [s, &parallel] { renderSceneCamera(char('A' + s), 12, parallel[std::size_t(s)]); });
    for (auto& t : threads)
        t.join();
    for (int s = 0; s < 8; ++s) {
        renderSceneCamera(char('A' + s), 12, serial[std::size_t(s)]);
        EXPECT_EQ(cv::norm(parallel[std::size_t(s)], serial[std::size_t(s)], cv::NORM_INF), 0)
            << char('A' + s);
    }
}

// A stream redraws only where the objects were and are; its frames must
// still be the scene's, whatever order the frames are asked for in.
TEST(SceneCameraStream, FramesEqualFullRenderings)
{
    const long indices[] = {0, 1, 2, 3, 7, 6, 40, 41, 230, 231, 1000, 5, 5, 123456};
    for (char slot = 'A'; slot <= 'H'; ++slot) {
        SceneCameraStream stream(slot);
        ASSERT_TRUE(stream.valid());
        for (long f : indices) {
            cv::Mat full;
            renderSceneCamera(slot, f, full);
            const cv::Mat& streamed = stream.render(f);
            ASSERT_EQ(streamed.size(), full.size());
            EXPECT_EQ(cv::norm(streamed, full, cv::NORM_INF), 0) << slot << ", frame " << f;
        }
    }
    SceneCameraStream none('I');
    EXPECT_FALSE(none.valid());
    EXPECT_TRUE(none.render(3).empty());
}

TEST(YardObjects, PathsHoldEveryObjectPosition)
{
    const cv::Mat paths = YardObjects::paths();
    ASSERT_EQ(paths.size(), cv::Size(471, 495));
    // A sample of frames, also far beyond the ones used to draw the paths.
    for (long f : {0L, 17L, 250L, 999L, 123456L}) {
        const YardObjects objects(f);
        for (int r = 0; r < 495; ++r)
            for (int c = 0; c < 471; ++c) {
                cv::Vec3f colour;
                if (objects.colourAt(c, r, colour)) {
                    ASSERT_TRUE(paths.at<uchar>(r, c))
                        << "frame " << f << " at (" << c << ", " << r << ")";
                }
            }
    }
    // ...and leave most of the yard to compare.
    EXPECT_LT(cv::countNonZero(paths), int(paths.total() / 3));
}

} // namespace
} // namespace skyplan
