#include "Process.h"

#include "TempDir.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace skyplan::test {

namespace {

std::atomic<int> processCounter{0};

int countIn(const std::string& haystack, const std::string& needle)
{
    if (needle.empty())
        return 0;
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

} // namespace

std::string binPath(const std::string& program)
{
    return std::string(SKYPLAN_SUPPORT_BIN_DIR) + "/" + program;
}

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const ProcessOptions& options)
    : m_program(program)
{
    std::string log_name = options.logName;
    if (log_name.empty())
        log_name = std::filesystem::path(program).filename().string() + "-" +
            std::to_string(++processCounter);
    std::string log_dir = std::filesystem::current_path().string();
    m_stdoutPath = log_dir + "/" + log_name + ".stdout";
    m_stderrPath = log_dir + "/" + log_name + ".stderr";

    std::vector<std::string> argv_text;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    // The environment is built before fork: the child of a threaded test may
    // not allocate.
    std::vector<std::string> env_text;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string line = *entry;
        bool replaced = false;
        for (const auto& extra : options.env)
            if (line.compare(0, extra.first.size() + 1, extra.first + "=") == 0)
                replaced = true;
        if (!replaced)
            env_text.push_back(line);
    }
    for (const auto& extra : options.env)
        env_text.push_back(extra.first + "=" + extra.second);
    std::vector<char*> envp;
    for (auto& line : env_text)
        envp.push_back(&line[0]);
    envp.push_back(nullptr);

    int out = ::open(m_stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = ::open(m_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        if (out >= 0)
            ::close(out);
        if (err >= 0)
            ::close(err);
        throw std::runtime_error("cannot create the output files of " + program + " in " + log_dir);
    }

    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out);
        ::close(err);
        throw std::runtime_error("fork failed for " + program);
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls until exec. It dies with the
        // test, so a test killed on a timeout leaves no programs behind.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(125);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        int null_in =
            ::open(options.stdinFile.empty() ? "/dev/null" : options.stdinFile.c_str(), O_RDONLY);
        if (null_in >= 0)
            ::dup2(null_in, STDIN_FILENO);
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0)
            ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        const char message[] = "exec failed\n";
        ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
        (void)ignored;
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    m_pid = pid;
}

Process::~Process()
{
    if (m_pid > 0 && !m_exited) {
        ::kill(m_pid, SIGKILL);
        reap(true);
    }
}

std::string Process::stdoutText() const
{
    return readFile(m_stdoutPath);
}

std::string Process::stderrText() const
{
    return readFile(m_stderrPath);
}

std::string Process::output() const
{
    return stdoutText() + stderrText();
}

int Process::count(const std::string& text) const
{
    return countIn(stdoutText(), text) + countIn(stderrText(), text);
}

bool Process::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    return waitForCount(text, 1, timeout);
}

bool Process::waitForCount(const std::string& text, int times, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (count(text) >= times)
            return true;
        if (!running())
            return count(text) >= times;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

bool Process::signal(int signal_number)
{
    if (m_pid <= 0 || m_exited)
        return false;
    return ::kill(m_pid, signal_number) == 0;
}

bool Process::reap(bool block)
{
    if (m_exited)
        return true;
    int status = 0;
    pid_t done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (done != m_pid)
        return false;
    m_exited = true;
    if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
        m_termSignal = 0;
    } else if (WIFSIGNALED(status)) {
        m_exitCode = -1;
        m_termSignal = WTERMSIG(status);
    }
    return true;
}

bool Process::running()
{
    return m_pid > 0 && !reap(false);
}

bool Process::waitExit(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::string Process::describe() const
{
    std::string text = m_program + " (pid " + std::to_string(m_pid) + ")";
    if (m_exited)
        text += m_termSignal ? " ended by signal " + std::to_string(m_termSignal)
                             : " exited with " + std::to_string(m_exitCode);
    return text + "\n--- stdout ---\n" + stdoutText() + "--- stderr ---\n" + stderrText();
}

} // namespace skyplan::test
