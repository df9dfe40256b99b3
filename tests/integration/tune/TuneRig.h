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

// A composer streaming composites of the frames; config_file "" keeps the
// repository's configuration.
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
