// Images reaching the viewer's windows on a virtual X server: ports, refusals, index errors.

#include <algorithm>

#include "ViewerFixture.h"

namespace skyplan::test {
namespace {

TEST_F(ViewerImages, AHiddenComposedViewLeavesItsRecordsWaitingInThePort)
{
    XvfbServer x(1920, 1080);
    ASSERT_TRUE(x.running());
    startViewer(x.display());
    expectRtctl({"conf", kViewer, "set", "I_showmode", "0"});
    activate();
    const std::string composedTitle = titleOf(kComposedWindowIndex);
    EXPECT_TRUE(mentions(viewer_->stdoutText(), "not create window [" + composedTitle + "]"));
    const cv::Mat composed = slotPicture('I', {471, 495});
    injectComposed(composed);
    // Once a camera record has been shown, cycles have run past the waiting composite.
    const std::vector<cv::Mat> cameras = cameraPictures(8);
    injectCameras(cameras);
    EXPECT_TRUE(showsEventually(x, titleOf(0), cameras[0]));
    EXPECT_TRUE(viewableWindowsTitled(x.display(), composedTitle).empty());

    deactivate();
    expectRtctl({"conf", kViewer, "set", "I_showmode", "1"});
    activate();
    // The record sent while the view was hidden is the first one it shows.
    EXPECT_TRUE(showsEventually(x, composedTitle, composed));
    stopViewer();
}

TEST_F(ViewerImages, CameraRecordsAreReadEvenWhileEveryCameraWindowIsHidden)
{
    XvfbServer x(1920, 1080);
    ASSERT_TRUE(x.running());
    startViewer(x.display());
    for (char slot = 'A'; slot <= 'H'; ++slot)
        expectRtctl({"conf", kViewer, "set", std::string(1, slot) + "_showmode", "0"});
    activate();
    const std::vector<cv::Mat> cameras = cameraPictures(8);
    injectCameras(cameras);
    // A composite shown after the camera record means the cycles ran past it.
    const cv::Mat composed = slotPicture('I', {471, 495});
    injectComposed(composed);
    const std::string composedTitle = titleOf(kComposedWindowIndex);
    EXPECT_TRUE(showsEventually(x, composedTitle, composed));

    deactivate();
    expectRtctl({"conf", kViewer, "set", "A_showmode", "1"});
    activate();
    // Slot A's window opens, but the record read while it was hidden is gone.
    injectComposed(slotPicture('J', {471, 495}));
    EXPECT_TRUE(showsEventually(x, composedTitle, slotPicture('J', {471, 495})));
    const std::optional<XWindow> windowA = windowTitled(x, titleOf(0));
    ASSERT_TRUE(windowA);
    std::string why;
    EXPECT_FALSE(windowShows(screenshot(x.display()), *windowA, cameras[0], &why));
    stopViewer();
}

TEST_F(ViewerImages, ImagesAboveTheSizeLimitAreRefusedAndTheWindowKeepsItsPicture)
{
    XvfbServer x(1920, 1080);
    ASSERT_TRUE(x.running());
    startViewer(x.display());
    activate();
    const std::string composedTitle = titleOf(kComposedWindowIndex);
    const cv::Mat largest = slotPicture('I', {640, 640});
    injectComposed(largest);
    EXPECT_TRUE(showsEventually(x, composedTitle, largest));

    injectComposed(slotPicture('J', {641, 480}));
    const std::string refusal = "[" + composedTitle + "]input CameraImage data is oversized!";
    ASSERT_TRUE(viewer_->waitForOutput(refusal)) << viewer_->describe();
    EXPECT_TRUE(mentions(viewer_->stderrText(), refusal));
    EXPECT_FALSE(mentions(viewer_->stdoutText(), refusal));
    // Once a later record is on the screen, the refused one has had its chance.
    const std::vector<cv::Mat> cameras = cameraPictures(8);
    injectCameras(cameras);
    EXPECT_TRUE(showsEventually(x, titleOf(0), cameras[0]));
    EXPECT_TRUE(showsEventually(x, composedTitle, largest));
    stopViewer();
}

TEST_F(ViewerImages, ARecordWithTooFewImagesFailsTheCycleAndTheProgramLivesOn)
{
    XvfbServer x(1920, 1080);
    ASSERT_TRUE(x.running());
    startViewer(x.display());
    activate();
    const std::vector<cv::Mat> cameras = cameraPictures(4);
    injectCameras(cameras);
    EXPECT_TRUE(eventually([&] {
        return mentions(rtctl({"state", kViewer}).out, "ERROR");
    })) << rtctl({"state", kViewer}).describe();
    EXPECT_TRUE(viewer_->running());

    // The failed cycle ended before the window events were processed; once
    // the component runs again, slots A to D show what that cycle gave them.
    expectRtctl({"reset", kViewer});
    activate();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(showsEventually(x, titleOf(i), cameras[i]));
    stopViewer();
}

TEST_F(ViewerImages, RecordsNoImageFileCarriesAreRefusedFilledOrFailTheCycle)
{
    XvfbServer x(1920, 1080);
    ASSERT_TRUE(x.running());
    startViewer(x.display());
    ProcessOptions options;
    options.logName = "RawImageWriter";
    Process writer(binPath("RawImageWriterComp"), naming_->componentArgs(), options);
    ASSERT_TRUE(writer.waitForOutput("[rtm] RawImageWriter0 created")) << writer.describe();
    expectRtctl({"connect", "RawImageWriter0:image", kViewer + ":inCameraImage"});
    activate();
    const std::string composedTitle = titleOf(kComposedWindowIndex);

    // Each activation of the writer sends one record of the shape set before it.
    const auto send = [&](int width, int height, int pixelBytes) {
        expectRtctl({"conf", "RawImageWriter0", "set", "width", std::to_string(width)});
        expectRtctl({"conf", "RawImageWriter0", "set", "height", std::to_string(height)});
        expectRtctl({"conf", "RawImageWriter0", "set", "pixel_bytes", std::to_string(pixelBytes)});
        expectRtctl({"activate", "RawImageWriter0"});
        expectRtctl({"deactivate", "RawImageWriter0"});
    };

    send(0, 700, 0);
    EXPECT_TRUE(viewer_->waitForOutput("[" + composedTitle + "]input CameraImage data is empty!"))
        << viewer_->describe();

    // Half the bytes a 320 x 240 image needs: the top half grey, the rest black.
    send(320, 240, 320 * 120 * 3);
    cv::Mat halfFilled(240, 320, CV_8UC3, cv::Scalar::all(0));
    halfFilled(cv::Rect(0, 0, 320, 120)).setTo(cv::Scalar::all(128));
    EXPECT_TRUE(showsEventually(x, composedTitle, halfFilled));

    // A valid size without pixel bytes is an index error: the cycle fails.
    send(320, 240, 0);
    EXPECT_TRUE(eventually([&] {
        return mentions(rtctl({"state", kViewer}).out, "ERROR");
    })) << rtctl({"state", kViewer}).describe();
    EXPECT_TRUE(viewer_->running());
    stopViewer();
    writer.signal(SIGTERM);
    EXPECT_TRUE(writer.waitExit()) << writer.describe();
}

} // namespace
} // namespace skyplan::test
