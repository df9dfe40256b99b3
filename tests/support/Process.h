// A program started by the test: its standard output and error go to files,
// which the test reads while it runs. The object ends the process (SIGKILL)
// if it is still running when the object goes; only this PID is touched.
// The program also gets SIGKILL when the thread that started it ends (the
// test killed on a timeout, say), so start programs from the test's thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace skyplan::test {

using namespace std::chrono_literals;

struct ProcessOptions {
    std::vector<std::pair<std::string, std::string>> env; // added to the test's environment
    std::string workDir; // "" = the test's working directory
    std::string logName; // files <logName>.stdout/.stderr; "" = program name + number
    std::string stdinFile = ""; // read as standard input; "" = /dev/null
};

class Process {
public:
    // Starts program (a path) with args; throws std::runtime_error when it
    // cannot be started.
    Process(const std::string& program, const std::vector<std::string>& args,
            const ProcessOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }

    std::string stdoutText() const;
    std::string stderrText() const;
    // Standard output followed by standard error.
    std::string output() const;
    // How many times text occurs in stdout and stderr together.
    int count(const std::string& text) const;

    // Waits until stdout or stderr contains text (true), or timeout passes /
    // the process ends without it (false).
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = 10s);
    // Waits until text occurs at least times times.
    bool waitForCount(const std::string& text, int times, std::chrono::milliseconds timeout = 10s);

    bool signal(int signal_number);
    // Waits for the process to end; false on timeout.
    bool waitExit(std::chrono::milliseconds timeout = 10s);
    bool running();

    // After waitExit: the exit code (-1 when a signal ended it), the signal (0 if none).
    int exitCode() const { return m_exitCode; }
    int termSignal() const { return m_termSignal; }

    // A readable summary for assertion messages.
    std::string describe() const;

private:
    bool reap(bool block);

    std::string m_program;
    std::string m_stdoutPath;
    std::string m_stderrPath;
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_exitCode = -1;
    int m_termSignal = 0;
};

// Path of a program in the build's bin directory.
std::string binPath(const std::string& program);

} // namespace skyplan::test
