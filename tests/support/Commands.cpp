#include "Commands.h"

#include <atomic>
#include <csignal>

namespace skyplan::test {

namespace {
std::atomic<int> commandCounter{0};
}

std::string CommandResult::describe() const
{
    return "exit " + std::to_string(exitCode) + "\n--- stdout ---\n" + out + "--- stderr ---\n" +
        err;
}

CommandResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout, const ProcessOptions& options)
{
    ProcessOptions named = options;
    if (named.logName.empty())
        named.logName = "command-" + std::to_string(++commandCounter);
    Process process(program, args, named);
    CommandResult result;
    if (!process.waitExit(timeout)) {
        process.signal(SIGKILL);
        process.waitExit(5s);
        result.exitCode = -1;
    } else {
        result.exitCode = process.termSignal() ? -1 : process.exitCode();
    }
    result.out = process.stdoutText();
    result.err = process.stderrText();
    return result;
}

CommandResult runRtctl(const std::string& ns, const std::vector<std::string>& args,
                       std::chrono::milliseconds timeout)
{
    std::vector<std::string> full{"--ns", ns};
    full.insert(full.end(), args.begin(), args.end());
    return runProgram(binPath("rtctl"), full, timeout);
}

CommandResult runNameclt(const std::string& ns, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout)
{
    std::vector<std::string> full{"-ORBInitRef",
                                  "NameService=corbaloc:iiop:" + ns + "/NameService"};
    full.insert(full.end(), args.begin(), args.end());
    return runProgram("/usr/bin/nameclt", full, timeout);
}

} // namespace skyplan::test
