#pragma once
// OctograbComp on a simulated rig of image-sequence cameras, against a
// private omniNames, driven through rtctl.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TempDir.h"

namespace octograb_test {

using namespace skyplan::test;

const char* const kDefaultSerials[8] = {"NM33-036233", "NM33-036235", "NM33-036236", "NM33-036240",
                                        "NM33-036279", "NM33-036280", "NM33-036284", "NM33-036286"};

// Eight image sequences of three 320 x 240 frames, written once per program.
class CameraSequences {
public:
    static constexpr int kFrames = 3;
    static const CameraSequences& get();
    // Pattern of camera k's sequence, an absolute path.
    std::string pattern(int camera) const;
    const cv::Mat& frame(int camera, int index) const { return m_frames[camera][index]; }

private:
    CameraSequences();
    std::string m_folder;
    std::vector<std::vector<cv::Mat>> m_frames;
};

// One running OctograbComp in its own working directory.
class Octograb {
public:
    // rigText is written as the rig file. The component registers in its own
    // naming context, so that several programs can share one naming service.
    // extraOptions are further -o key:value settings.
    Octograb(const NamingService& ns, const std::string& rigText,
             const std::string& context = "octograb",
             const std::vector<std::string>& extraOptions = {});

    const std::string& workDir() const { return m_dir.path(); }
    // The component and one of its ports as rtctl names them.
    const std::string& component() const { return m_component; }
    std::string port(const std::string& name) const { return m_component + ":" + name; }
    Process& process() { return *m_process; }
    CommandResult rtctl(const std::vector<std::string>& args) const { return runRtctl(m_ns, args); }
    // rtctl call on a control servant; returns rtctl's result.
    CommandResult call(const std::string& port, const std::string& instance,
                       const std::string& operation, const std::string& argument = "") const;
    // Polls rtctl state until it reads state (true) or some seconds pass.
    bool waitForState(const std::string& state) const;
    // Polls rtctl cat until the component shows at least one port connection.
    bool waitForConnection() const;

private:
    std::string m_ns;
    std::string m_component; // "<context>.host_cxt/Octograb0.rtc"
    TempDir m_dir;
    std::unique_ptr<Process> m_process;
};

// Whether image holds exactly frame's bytes.
bool sameImage(const cv::Mat& image, const cv::Mat& frame);

} // namespace octograb_test
