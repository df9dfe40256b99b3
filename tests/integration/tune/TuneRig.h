// What the skyplan-tune tests and its benchmark run: a composer on a
// private omniNames fed with the same eight frames 30 times a second by
// rtctl inject, and skyplan-tune on a free loopback port. Everything is a
// real process, ended by its PID. Failures to set up throw
// std::runtime_error with the processes' output.
#pragma once

#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TempDir.h"
#include "MjpegReader.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tunetest {

using namespace skyplan::test;

// Eight noisy 320 x 240 frames as PNG files, the same every run.
std::vector<std::string> writeFrames(const TempDir& dir);

// A composer streaming composites of the frames (no frames: of whatever is
// connected to its input); config_file "" keeps the repository's
// configuration.
class ComposerRig {
public:
    ComposerRig(NamingService& ns, const TempDir& work, const std::vector<std::string>& frames,
                const std::string& config_file = "");
    ~ComposerRig();

    CommandResult rtctl(const std::vector<std::string>& args);
    std::string confGet(const std::string& name);
    // One composite as rtctl dump writes it (lossless PNG), read back.
    cv::Mat dumpComposite(const std::string& dir);
    Process& composer() { return *m_composer; }

private:
    NamingService& m_ns;
    std::unique_ptr<Process> m_composer;
    std::unique_ptr<Process> m_feeder;
};

// The synthetic scene's frame 0 of every camera as image sequences of
// lossless files, and a simulated rig whose eight cameras show them, the
// camera of each slot as the default serial numbers say. Returns the rig file.
std::string writeSceneRig(const TempDir& dir);

// A composer configuration with slots knocked out of place, as after cameras
// were moved: what the fit is to undo. Returns the file.
std::string writePerturbedConfig(const TempDir& dir);

// The composite of the scene's frame 0 with the true (default) placement.
cv::Mat trueSceneComposite();

// The capture on a simulated rig, connected to the composer's input,
// active and streaming.
class CaptureRig {
public:
    CaptureRig(NamingService& ns, const TempDir& work, const std::string& rig_file);
    ~CaptureRig();

private:
    std::unique_ptr<Process> m_capture;
};

struct HttpAnswer {
    int status = -1;
    std::string body;
};

// skyplan-tune serving the composer's page.
class TuneProgram {
public:
    TuneProgram(NamingService& ns, const std::vector<std::string>& extra_args = {});
    ~TuneProgram();

    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    const std::string& token() const { return m_token; }
    Process& process() { return *m_process; }

    HttpAnswer get(const std::string& path);
    // A POST as the page sends it (its Origin), unless headers say otherwise.
    HttpAnswer post(const std::string& path, const std::string& body,
                    std::vector<std::pair<std::string, std::string>> headers = {},
                    const std::string& content_type = "application/json");
    HttpAnswer postAsPage(const std::string& path, const std::string& body = "");
    // SIGTERM, then the exit status (-1 when it had to be killed).
    int stop();

private:
    std::unique_ptr<Process> m_process;
    bool m_stopped = false;
    int m_port = 0;
    std::string m_token;
};

} // namespace tunetest
