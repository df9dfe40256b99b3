// The viewer's windows on a virtual X server: layout, settings, desktop size, no display.

#include <algorithm>

#include "ViewerFixture.h"

namespace skyplan::test {
namespace {

TEST_F(ViewerWindows, DefaultLayoutShowsNineWindowsWithTheirPicturesUntilDeactivated)
{
    XvfbServer x(1920, 1080);
    ASSERT_TRUE(x.running());
    startViewer(x.display());
    activate();

    for (int i = 0; i < kWindowCount; ++i) {
        const WindowPlacement& place = windowTable()[i];
        const WindowSize size = *windowSizeForShowSize(i == kComposedWindowIndex ? 2 : 0);
        const std::optional<XWindow> window = windowTitled(x, place.title);
        ASSERT_TRUE(window) << place.title;
        EXPECT_EQ(window->x, place.x) << place.title;
        EXPECT_EQ(window->y, place.y) << place.title;
        EXPECT_EQ(window->width, size.width) << place.title;
        EXPECT_EQ(window->height, size.height) << place.title;
    }

    const cv::Mat composed = slotPicture('I', {471, 495});
    const std::vector<cv::Mat> cameras = cameraPictures(8);
    injectComposed(composed);
    injectCameras(cameras);
    EXPECT_TRUE(showsEventually(x, titleOf(kComposedWindowIndex), composed));
    for (int i = 0; i < kCameraWindowCount; ++i)
        EXPECT_TRUE(showsEventually(x, titleOf(i), cameras[i]));
    cv::imwrite("viewer-grid.png", screenshot(x.display()));

    deactivate();
    std::vector<std::string> expected = {"create window sequence bigin"};
    for (int i = 0; i < kCameraWindowCount; ++i)
        expected.push_back("create window [" + titleOf(i) + "]/size:0");
    expected.push_back("create window [" + titleOf(kComposedWindowIndex) + "]/size:2");
    expected.push_back("create window sequence end");
    expected.push_back("destroy all windows");
    EXPECT_EQ(linesOf(viewer_->stdoutText()), expected);
    EXPECT_TRUE(eventually([&] {
        for (int i = 0; i < kWindowCount; ++i)
            if (!viewableWindowsTitled(x.display(), titleOf(i)).empty())
                return false;
        return true;
    })) << "a window is still on the screen";
    stopViewer();
}

TEST_F(ViewerWindows, ShowModesAndSizesAreTakenAtActivation)
{
    XvfbServer x(1920, 1080);
    ASSERT_TRUE(x.running());
    startViewer(x.display());
    expectRtctl({"conf", kViewer, "set", "B_showmode", "0"});
    expectRtctl({"conf", kViewer, "set", "--force", "C_showsize", "4"});
    expectRtctl({"conf", kViewer, "set", "D_showsize", "3"});
    activate();

    const std::vector<std::string> lines = linesOf(viewer_->stdoutText());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "not create window [" + titleOf(1) + "]");
    EXPECT_EQ(lines[3], "create window [" + titleOf(3) + "]/size:3");
    EXPECT_FALSE(mentions(viewer_->stdoutText(), titleOf(2)));
    EXPECT_TRUE(viewableWindowsTitled(x.display(), titleOf(1)).empty());
    EXPECT_TRUE(viewableWindowsTitled(x.display(), titleOf(2)).empty());

    // A size change while active waits for the next activation.
    expectRtctl({"conf", kViewer, "set", "D_showsize", "1"});
    const std::vector<cv::Mat> cameras = cameraPictures(8);
    injectCameras(cameras);
    // The same kind of picture at show size 3 and at show size 0.
    EXPECT_TRUE(showsEventually(x, titleOf(3), cameras[3]));
    EXPECT_TRUE(showsEventually(x, titleOf(0), cameras[0]));
    EXPECT_EQ(windowTitled(x, titleOf(3))->width, 320);
    EXPECT_EQ(windowTitled(x, titleOf(0))->width, 160);
    // Slot C opens with its first image, wherever the window system puts it;
    // slot B stays closed.
    EXPECT_TRUE(windowTitled(x, titleOf(2)).has_value());
    EXPECT_TRUE(viewableWindowsTitled(x.display(), titleOf(1)).empty());

    deactivate();
    activate();
    const std::optional<XWindow> resized = windowTitled(x, titleOf(3));
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->width, 180);
    EXPECT_EQ(resized->height, 135);
    stopViewer();
}

TEST_F(ViewerWindows, AWindowTheUserResizesShowsTheNextPicturesFilledToItsNewSize)
{
    XvfbServer x(1920, 1080);
    ASSERT_TRUE(x.running());
    startViewer(x.display());
    activate();
    injectCameras(cameraPictures(8));
    ASSERT_TRUE(showsEventually(x, titleOf(0), cameraPictures(1)[0]));

    // Larger, and smaller with another aspect ratio; slot A's window stays
    // clear of its neighbours either way, so the screen shows all of it.
    const WindowSize sizes[] = {{240, 160}, {120, 150}};
    char slot = 'J';
    for (const WindowSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ASSERT_TRUE(resizeWindowsTitled(x.display(), titleOf(0), size.width, size.height));
        ASSERT_TRUE(eventually([&] {
            const std::vector<XWindow> found = viewableWindowsTitled(x.display(), titleOf(0));
            return found.size() == 1 && found[0].width == size.width &&
                found[0].height == size.height;
        }));
        std::vector<cv::Mat> pictures = cameraPictures(8);
        pictures[0] = slotPicture(slot++, {320, 240});
        injectCameras(pictures);
        EXPECT_TRUE(showsEventually(x, titleOf(0), pictures[0]));
        EXPECT_TRUE(showsEventually(x, titleOf(1), pictures[1]));
    }
    stopViewer();
}

TEST_F(ViewerWindows, ADesktopSmallerThanTheLayoutGivesTwoWarningLinesAfterCreation)
{
    struct Case {
        int width, height;
        bool warns;
    };
    const Case cases[] = {{1280, 1024, true}, {1366, 768, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        XvfbServer x(c.width, c.height);
        ASSERT_TRUE(x.running());
        startViewer(x.display());
        activate();
        deactivate();
        const std::vector<std::string> lines = linesOf(viewer_->stdoutText());
        const auto end = std::find(lines.begin(), lines.end(), "create window sequence end");
        ASSERT_NE(end, lines.end());
        std::vector<std::string> after(end + 1, lines.end());
        std::vector<std::string> expected;
        if (c.warns)
            expected = {"Display resolution is not enough.", "some Images may not display."};
        expected.push_back("destroy all windows");
        EXPECT_EQ(after, expected);
        stopViewer();
    }
}

// What tools see of the component: its two ports, then its parameters in
// binding order. Needs no display.
TEST_F(ViewerWindows, ToolsSeeBothInPortsAndTheEighteenParametersInOrder)
{
    startViewer("");
    const CommandResult cat = rtctl({"cat", kViewer});
    ASSERT_EQ(cat.exitCode, 0) << cat.describe();
    std::vector<std::string> parameters;
    for (char slot = 'A'; slot <= 'G'; ++slot)
        parameters.push_back(slot + std::string("_showmode = 1"));
    for (char slot = 'A'; slot <= 'I'; ++slot)
        parameters.push_back(slot + std::string("_showsize = ") + (slot == 'I' ? "2" : "0"));
    parameters.push_back("H_showmode = 1");
    parameters.push_back("I_showmode = 1");
    std::vector<std::string> expected = {kViewer + ".inCameraImage (DataInPort)",
                                         kViewer + ".inMultiCameraImage (DataInPort)"};
    expected.insert(expected.end(), parameters.begin(), parameters.end());
    // Each expected line appears after the one before it.
    std::size_t from = 0;
    for (const std::string& line : expected) {
        const std::size_t at = cat.out.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << "\n" << cat.out;
        from = at + line.size();
    }
    EXPECT_EQ(cat.out.find("DataOutPort"), std::string::npos) << cat.out;
    stopViewer();
}

TEST_F(ViewerWindows, WithoutADisplayActivationFailsWithOneLineAndTheProgramLivesOn)
{
    for (const std::string display : {"", ":4242"}) {
        SCOPED_TRACE("DISPLAY=" + display);
        startViewer(display);
        rtctl({"activate", kViewer});
        EXPECT_TRUE(eventually([&] { return mentions(rtctl({"state", kViewer}).out, "ERROR"); }));
        EXPECT_TRUE(viewer_->running());
        EXPECT_EQ(viewer_->count(kNoDisplayLine), 1) << viewer_->describe();
        EXPECT_FALSE(mentions(viewer_->stdoutText(), "create window"));
        stopViewer();
    }
}

} // namespace
} // namespace skyplan::test
