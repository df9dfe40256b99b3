#pragma once
// A capture rig on a simulated SDK and image-sequence cameras, for tests of
// the capture pass without the middleware.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "CaptureRig.h"

// Camera k's image sequence "seq/camK_%03d.png": kFrames small random frames.
struct CameraFrames {
    static constexpr int kCameras = 9;
    static constexpr int kFrames = 3;

    static const CameraFrames& get()
    {
        static const CameraFrames frames;
        return frames;
    }
    static std::string pattern(int camera)
    {
        return "seq/cam" + std::to_string(camera) + "_%03d.png";
    }

    cv::Mat frame(int camera, int index) const { return frames[camera][index]; }

private:
    CameraFrames()
    {
        std::filesystem::create_directories("seq");
        cv::RNG rng(12345);
        frames.resize(kCameras);
        for (int c = 0; c < kCameras; ++c)
            for (int i = 0; i < kFrames; ++i) {
                cv::Mat m(12 + c, 16 + c, CV_8UC3); // a size per camera tells them apart too
                rng.fill(m, cv::RNG::UNIFORM, 0, 256);
                char name[64];
                std::snprintf(name, sizeof name, pattern(c).c_str(), i);
                cv::imwrite(name, m);
                frames[c].push_back(m);
            }
    }
    std::vector<std::vector<cv::Mat>> frames;
};

const char* const kDefaultSerials[8] = {"NM33-036233", "NM33-036235", "NM33-036236", "NM33-036240",
                                        "NM33-036279", "NM33-036280", "NM33-036284", "NM33-036286"};

// A rig file line for camera k with a serial and its image sequence.
inline std::string cameraLine(const std::string& serial, int camera)
{
    return "camera \"" + serial + "\" " + CameraFrames::pattern(camera) + "\n";
}

struct RigHarness {
    explicit RigHarness(const std::string& rigText, bool loop = false)
        : rig(hardware, serialPointers(), record, consoleLines, [this] { return now; })
    {
        CameraFrames::get();
        std::ofstream("rig.txt") << rigText;
        for (int k = 0; k < 8; ++k)
            serials[k] = kDefaultSerials[k];
        skyplan::CaptureSettings settings;
        settings.sdk.rigFile = "rig.txt";
        settings.loop = loop;
        rig.configure(settings);
        rig.setPassWait(
            [this](skyplan::PassClock::Clock::time_point due) { waits.push_back(due); });
        rig.createSskControl([] {});
        now.tm_year = 124;
        now.tm_mon = 2;
        now.tm_mday = 5;
        now.tm_hour = 14;
        now.tm_min = 7;
        now.tm_sec = 9;
    }

    bool activate()
    {
        if (!rig.connectCameras())
            return false;
        rig.sizeRecord();
        return true;
    }

    std::array<const std::string*, 8> serialPointers()
    {
        std::array<const std::string*, 8> pointers;
        for (int k = 0; k < 8; ++k)
            pointers[k] = &serials[k];
        return pointers;
    }

    std::vector<skyplan::SdkCall> callsOf(const std::string& operation) const
    {
        std::vector<skyplan::SdkCall> result;
        for (const auto& call : hardware.sdk.simulatedRig()->calls())
            if (call.operation == operation)
                result.push_back(call);
        return result;
    }

    std::string takeConsole()
    {
        std::string text = console.str();
        console.str("");
        return text;
    }

    std::array<std::string, 8> serials;
    skyplan::CaptureHardware hardware;
    RTC::MultiCameraImages record;
    std::ostringstream console;
    skyplan::Console consoleLines{console};
    std::tm now{};
    std::vector<skyplan::PassClock::Clock::time_point> waits; // when each pass was due
    skyplan::CaptureRig rig;
};

inline int countLinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

inline bool sameBytes(const RTC::CameraImage& image, const cv::Mat& frame)
{
    if (image.width != frame.cols || image.height != frame.rows ||
        image.pixels.length() != frame.total() * 3)
        return false;
    return std::equal(frame.data, frame.data + frame.total() * 3, image.pixels.get_buffer());
}
