#pragma once
// SkyplanImageViewerComp on a virtual X server, registered in a private
// omniNames and driven with rtctl as an operator would: the fixture and the
// helpers its tests share.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TestPictures.h"
#include "WindowLayout.h"
#include "XWindows.h"
#include "XvfbServer.h"

namespace skyplan::test {

inline const std::string kViewer = "SkyplanImageViewer0";
inline const std::string kNoDisplayLine = "no X display available";

inline std::string titleOf(int window)
{
    return windowTable()[window].title;
}

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Waits for a condition that the program reaches on its own time; the limit
// only stops a broken program from hanging the test.
template <class Condition>
inline bool eventually(Condition condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline bool mentions(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

inline std::vector<cv::Mat> cameraPictures(std::size_t count)
{
    std::vector<cv::Mat> pictures;
    for (std::size_t i = 0; i < count; ++i)
        pictures.push_back(slotPicture(char('A' + i), {320, 240}));
    return pictures;
}

class ViewerOnX : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Each viewer gets its display explicitly; none is inherited.
        unsetenv("DISPLAY");
        naming_ = new NamingService();
    }
    static void TearDownTestSuite()
    {
        delete naming_;
        naming_ = nullptr;
    }

    // Starts the program with the repository's configuration files on
    // `display` ("" for none) and waits until it has created its component.
    void startViewer(const std::string& display)
    {
        ProcessOptions options;
        options.env.push_back({"DISPLAY", display});
        options.logName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::vector<std::string> args = {
            "-f",
            SKYPLAN_SOURCE_DIR "/conf/rtc.conf",
            "-o",
            "Viewer.SkyplanImageViewer.config_file:" SKYPLAN_SOURCE_DIR "/conf/"
                                                                        "SkyplanImageViewer.conf",
            "-o",
            "logger.enable:YES"};
        for (const std::string& arg : naming_->componentArgs())
            args.push_back(arg);
        viewer_ = std::make_unique<Process>(binPath("SkyplanImageViewerComp"), args, options);
        ASSERT_TRUE(viewer_->waitForOutput("[rtm] " + kViewer + " created")) << viewer_->describe();
    }

    CommandResult rtctl(const std::vector<std::string>& args)
    {
        return runRtctl(naming_->address(), args);
    }

    void expectRtctl(const std::vector<std::string>& args)
    {
        const CommandResult result = rtctl(args);
        EXPECT_EQ(result.exitCode, 0) << result.describe();
    }

    // Activates the viewer and waits until its windows are created.
    void activate()
    {
        expectRtctl({"activate", kViewer});
        ASSERT_TRUE(viewer_->waitForOutput("create window sequence end")) << viewer_->describe();
    }

    // Deactivates the viewer; after "destroy all windows" its activation output is complete.
    void deactivate()
    {
        expectRtctl({"deactivate", kViewer});
        ASSERT_TRUE(viewer_->waitForOutput("destroy all windows")) << viewer_->describe();
    }

    // Writes a picture to the test's working directory and returns its path.
    static std::string save(const cv::Mat& picture, const std::string& name)
    {
        const std::string path = name + ".png";
        cv::imwrite(path, picture);
        return path;
    }

    void injectComposed(const cv::Mat& picture)
    {
        expectRtctl({"inject", kViewer + ":inCameraImage", "--image", save(picture, "composed")});
    }

    void injectCameras(const std::vector<cv::Mat>& pictures)
    {
        std::vector<std::string> args = {"inject", kViewer + ":inMultiCameraImage", "--images"};
        for (std::size_t i = 0; i < pictures.size(); ++i)
            args.push_back(save(pictures[i], std::string("slot") + char('A' + i)));
        expectRtctl(args);
    }

    // The one viewable window titled `title`, once it is there.
    std::optional<XWindow> windowTitled(const XvfbServer& x, const std::string& title)
    {
        std::vector<XWindow> found;
        eventually([&] {
            found = viewableWindowsTitled(x.display(), title);
            return found.size() == 1;
        });
        if (found.size() != 1)
            return std::nullopt;
        return found[0];
    }

    // True once the window shows the picture; the reason otherwise.
    ::testing::AssertionResult showsEventually(const XvfbServer& x, const std::string& title,
                                               const cv::Mat& picture)
    {
        const std::optional<XWindow> window = windowTitled(x, title);
        if (!window)
            return ::testing::AssertionFailure() << "no window " << title;
        std::string why;
        if (eventually(
                [&] { return windowShows(screenshot(x.display()), *window, picture, &why); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << title << ": " << why;
    }

    // Ends the program the way an operator does; it must end cleanly.
    void stopViewer()
    {
        viewer_->signal(SIGTERM);
        ASSERT_TRUE(viewer_->waitExit()) << viewer_->describe();
        EXPECT_EQ(viewer_->exitCode(), 0) << viewer_->describe();
    }

    inline static NamingService* naming_ = nullptr;
    std::unique_ptr<Process> viewer_;
};

// One suite per test file, each with its own naming service.
class ViewerWindows : public ViewerOnX { };
class ViewerImages : public ViewerOnX { };

} // namespace skyplan::test
