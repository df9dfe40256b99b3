// SkyplanImageViewerComp on a virtual X server, registered in a private
// omniNames and driven with rtctl as an operator would.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TestPictures.h"
#include "WindowLayout.h"
#include "XWindows.h"
#include "XvfbServer.h"

namespace skyplan::test {
namespace {

const std::string kViewer = "SkyplanImageViewer0";
const std::string kNoDisplayLine = "no X display available";

std::string titleOf(int window) { return windowTable()[window].title; }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits for a condition that the program reaches on its own time; the limit
// only stops a broken program from hanging the test.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class ViewerOnX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each viewer gets its display explicitly; none is inherited.
    unsetenv("DISPLAY");
    naming_ = new NamingService();
  }
  static void TearDownTestSuite() {
    delete naming_;
    naming_ = nullptr;
  }

  // Starts the program with the repository's configuration files on
  // `display` ("" for none) and waits until it has created its component.
  void startViewer(const std::string& display) {
    ProcessOptions options;
    options.env.push_back({"DISPLAY", display});
    options.logName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::vector<std::string> args = {
        "-f", SKYPLAN_SOURCE_DIR "/conf/rtc.conf",
        "-o", "Viewer.SkyplanImageViewer.config_file:" SKYPLAN_SOURCE_DIR "/conf/SkyplanImageViewer.conf",
        "-o", "logger.enable:YES"};
    for (const std::string& arg : naming_->componentArgs()) args.push_back(arg);
    viewer_ = std::make_unique<Process>(binPath("SkyplanImageViewerComp"), args, options);
    ASSERT_TRUE(viewer_->waitForOutput("[rtm] " + kViewer + " created")) << viewer_->describe();
  }

  CommandResult rtctl(const std::vector<std::string>& args) {
    return runRtctl(naming_->address(), args);
  }

  void expectRtctl(const std::vector<std::string>& args) {
    const CommandResult result = rtctl(args);
    EXPECT_EQ(result.exitCode, 0) << result.describe();
  }

  // Activates the viewer and waits until its windows are created.
  void activate() {
    expectRtctl({"activate", kViewer});
    ASSERT_TRUE(viewer_->waitForOutput("create window sequence end")) << viewer_->describe();
  }

  // Deactivates the viewer; after "destroy all windows" its activation output is complete.
  void deactivate() {
    expectRtctl({"deactivate", kViewer});
    ASSERT_TRUE(viewer_->waitForOutput("destroy all windows")) << viewer_->describe();
  }

  // Writes a picture to the test's working directory and returns its path.
  static std::string save(const cv::Mat& picture, const std::string& name) {
    const std::string path = name + ".png";
    cv::imwrite(path, picture);
    return path;
  }

  void injectComposed(const cv::Mat& picture) {
    expectRtctl({"inject", kViewer + ":inCameraImage", "--image", save(picture, "composed")});
  }

  void injectCameras(const std::vector<cv::Mat>& pictures) {
    std::vector<std::string> args = {"inject", kViewer + ":inMultiCameraImage", "--images"};
    for (std::size_t i = 0; i < pictures.size(); ++i)
      args.push_back(save(pictures[i], std::string("slot") + char('A' + i)));
    expectRtctl(args);
  }

  // The one viewable window titled `title`, once it is there.
  std::optional<XWindow> windowTitled(const XvfbServer& x, const std::string& title) {
    std::vector<XWindow> found;
    eventually([&] {
      found = viewableWindowsTitled(x.display(), title);
      return found.size() == 1;
    });
    if (found.size() != 1) return std::nullopt;
    return found[0];
  }

  // True once the window shows the picture; the reason otherwise.
  ::testing::AssertionResult showsEventually(const XvfbServer& x, const std::string& title,
                                             const cv::Mat& picture) {
    const std::optional<XWindow> window = windowTitled(x, title);
    if (!window) return ::testing::AssertionFailure() << "no window " << title;
    std::string why;
    if (eventually([&] { return windowShows(screenshot(x.display()), *window, picture, &why); }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << title << ": " << why;
  }

  // Ends the program the way an operator does; it must end cleanly.
  void stopViewer() {
    viewer_->signal(SIGTERM);
    ASSERT_TRUE(viewer_->waitExit()) << viewer_->describe();
    EXPECT_EQ(viewer_->exitCode(), 0) << viewer_->describe();
  }

  static NamingService* naming_;
  std::unique_ptr<Process> viewer_;
};

NamingService* ViewerOnX::naming_ = nullptr;

std::vector<cv::Mat> cameraPictures(std::size_t count) {
  std::vector<cv::Mat> pictures;
  for (std::size_t i = 0; i < count; ++i) pictures.push_back(slotPicture(char('A' + i), {320, 240}));
  return pictures;
}

TEST_F(ViewerOnX, DefaultLayoutShowsNineWindowsWithTheirPicturesUntilDeactivated) {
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
  for (int i = 0; i < kCameraWindowCount; ++i) EXPECT_TRUE(showsEventually(x, titleOf(i), cameras[i]));
  cv::imwrite("viewer-grid.png", screenshot(x.display()));

  deactivate();
  std::vector<std::string> expected = {"create window sequence bigin"};
  for (int i = 0; i < kCameraWindowCount; ++i) expected.push_back("create window [" + titleOf(i) + "]/size:0");
  expected.push_back("create window [" + titleOf(kComposedWindowIndex) + "]/size:2");
  expected.push_back("create window sequence end");
  expected.push_back("destroy all windows");
  EXPECT_EQ(linesOf(viewer_->stdoutText()), expected);
  EXPECT_TRUE(eventually([&] {
    for (int i = 0; i < kWindowCount; ++i)
      if (!viewableWindowsTitled(x.display(), titleOf(i)).empty()) return false;
    return true;
  })) << "a window is still on the screen";
  stopViewer();
}

bool mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ViewerOnX, ShowModesAndSizesAreTakenAtActivation) {
  XvfbServer x(1920, 1080);
  ASSERT_TRUE(x.running());
  startViewer(x.display());
  expectRtctl({"conf", kViewer, "set", "B_showmode", "0"});
  expectRtctl({"conf", kViewer, "set", "C_showsize", "4"});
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

TEST_F(ViewerOnX, AHiddenComposedViewLeavesItsRecordsWaitingInThePort) {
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

TEST_F(ViewerOnX, CameraRecordsAreReadEvenWhileEveryCameraWindowIsHidden) {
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

TEST_F(ViewerOnX, ImagesAboveTheSizeLimitAreRefusedAndTheWindowKeepsItsPicture) {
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

TEST_F(ViewerOnX, ARecordWithTooFewImagesFailsTheCycleAndTheProgramLivesOn) {
  XvfbServer x(1920, 1080);
  ASSERT_TRUE(x.running());
  startViewer(x.display());
  activate();
  const std::vector<cv::Mat> cameras = cameraPictures(4);
  injectCameras(cameras);
  EXPECT_TRUE(eventually([&] { return mentions(rtctl({"state", kViewer}).out, "ERROR"); }))
      << rtctl({"state", kViewer}).describe();
  EXPECT_TRUE(viewer_->running());

  // The failed cycle ended before the window events were processed; once
  // the component runs again, slots A to D show what that cycle gave them.
  expectRtctl({"reset", kViewer});
  activate();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(showsEventually(x, titleOf(i), cameras[i]));
  stopViewer();
}

TEST_F(ViewerOnX, ADesktopSmallerThanTheLayoutGivesTwoWarningLinesAfterCreation) {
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
    if (c.warns) expected = {"Display resolution is not enough.", "some Images may not display."};
    expected.push_back("destroy all windows");
    EXPECT_EQ(after, expected);
    stopViewer();
  }
}

TEST_F(ViewerOnX, WithoutADisplayActivationFailsWithOneLineAndTheProgramLivesOn) {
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

TEST_F(ViewerOnX, RecordsNoImageFileCarriesAreRefusedFilledOrFailTheCycle) {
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
  EXPECT_TRUE(eventually([&] { return mentions(rtctl({"state", kViewer}).out, "ERROR"); }))
      << rtctl({"state", kViewer}).describe();
  EXPECT_TRUE(viewer_->running());
  stopViewer();
  writer.signal(SIGTERM);
  EXPECT_TRUE(writer.waitExit()) << writer.describe();
}

}  // namespace
}  // namespace skyplan::test
