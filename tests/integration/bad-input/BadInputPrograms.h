// The three programs as the bad-input tables start them: against a private
// omniNames, in a working folder of their own, optionally inside a private
// mount namespace; driven through rtctl.
#pragma once

#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bad_input {

using namespace skyplan::test;

const char* const kSerials[8] = {"NM33-036233", "NM33-036235", "NM33-036236", "NM33-036240",
                                 "NM33-036279", "NM33-036280", "NM33-036284", "NM33-036286"};

inline int countLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The longest line of a text.
inline std::size_t longestLine(const std::string& text)
{
    std::size_t longest = 0, current = 0;
    for (char c : text) {
        current = c == '\n' ? 0 : current + 1;
        longest = std::max(longest, current);
    }
    return longest;
}

// Eight noisy 320 x 240 frames as PNG files, one per slot.
struct Frames {
    std::vector<std::string> files;
    std::vector<std::string> patterns;
    std::vector<cv::Mat> images;
    Frames(const TempDir& dir, const std::string& name, int seed, cv::Size size = {320, 240})
    {
        cv::RNG rng(static_cast<uint64_t>(seed));
        for (int slot = 0; slot < 8; ++slot) {
            cv::Mat frame(size, CV_8UC3);
            rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
            // Also a one-frame image sequence ("_%03d") for a camera source.
            files.push_back(dir.file(name + "_" + char('A' + slot) + "_000.png"));
            patterns.push_back(dir.file(name + "_" + char('A' + slot) + "_%03d.png"));
            cv::imwrite(files.back(), frame);
            images.push_back(frame);
        }
    }
};

// One running program. With wrapper (e.g. unshare ... sh -c), the program
// runs as "$@" of the wrapper's shell command, which must exec it.
class Program {
public:
    Program(const NamingService& ns, const std::string& program, const std::string& instance,
            const std::vector<std::string>& options, const std::vector<std::string>& wrapper = {})
        : m_ns(ns.address())
        , m_instance(instance)
        , m_dir("work")
    {
        std::vector<std::string> args = wrapper;
        if (!wrapper.empty())
            args.push_back(binPath(program));
        for (const std::string& option :
             {"corba.nameservers:" + ns.address(), std::string("corba.endpoints:127.0.0.1:"),
              std::string("exec_cxt.periodic.rate:50"), std::string("logger.enable:YES")})
            args.insert(args.end(), {"-o", option});
        for (const std::string& option : options)
            args.insert(args.end(), {"-o", option});
        ProcessOptions process;
        process.workDir = m_dir.path();
        process.env = {{"OPENCV_LOG_LEVEL", "ERROR"}};
        const std::string path = wrapper.empty() ? binPath(program) : wrapper.front();
        if (!wrapper.empty())
            args.erase(args.begin());
        m_process = std::make_unique<Process>(path, args, process);
        if (!m_process->waitForOutput("[rtm] " + instance + " created", 20s))
            ADD_FAILURE() << program << " did not come up: " << m_process->describe();
    }

    Process& process() { return *m_process; }
    const TempDir& dir() const { return m_dir; }
    const std::string& instance() const { return m_instance; }
    std::string port(const std::string& name) const { return m_instance + ":" + name; }
    CommandResult rtctl(const std::vector<std::string>& args) const
    {
        return runRtctl(m_ns, args, 60s);
    }
    CommandResult call(const std::string& port, const std::string& object,
                       const std::string& operation, const std::string& value = "") const
    {
        std::vector<std::string> args = {"call", this->port(port), object, operation};
        if (!value.empty())
            args.push_back(value);
        return rtctl(args);
    }
    std::string state() const
    {
        const CommandResult r = rtctl({"state", m_instance});
        return r.out.substr(0, r.out.find_last_not_of(" \n") + 1);
    }
    bool waitForState(const std::string& wanted) const
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (state() == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string m_ns;
    std::string m_instance;
    TempDir m_dir;
    std::unique_ptr<Process> m_process;
};

// A rig of eight image-sequence cameras with the default serial numbers,
// written into dir; serials may be replaced. Start the capture program with
// camera.source.loop:YES so the one-frame sequences repeat.
inline std::string writeRig(const TempDir& dir, const Frames& frames,
                            std::vector<std::string> serials = {})
{
    if (serials.empty())
        serials.assign(kSerials, kSerials + 8);
    std::string text;
    for (std::size_t k = 0; k < serials.size(); ++k)
        text += "camera \"" + serials[k] + "\" " + frames.patterns[k] + "\n";
    return dir.write("rig.txt", text);
}

} // namespace bad_input
