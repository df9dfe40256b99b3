#include "StopRig.h"

#include "Commands.h"
#include "Process.h"

#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <memory>

namespace skyplan::test {

const StopPair kStopPairs[3] = {
    {"OctograbComp", "Octograb0", "SkyplanComposerComp", "SkyplanComposer0",
     "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn"},
    {"SkyplanComposerComp", "SkyplanComposer0", "OctograbComp", "Octograb0",
     "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn"},
    {"SkyplanImageViewerComp", "SkyplanImageViewer0", "SkyplanComposerComp", "SkyplanComposer0",
     "SkyplanComposer0:SkyplanDataOut", "SkyplanImageViewer0:inCameraImage"},
};

const char* faultName(PeerFault fault)
{
    switch (fault) {
    case PeerFault::None:
        return "peer running";
    case PeerFault::Stopped:
        return "peer SIGSTOPped";
    case PeerFault::Killed:
        return "peer killed";
    case PeerFault::DroppedLink:
        return "link to the peer dropped";
    }
    return "?";
}

const char* stopName(StopBy stop)
{
    return stop == StopBy::Sigterm ? "SIGTERM" : "rtctl exit";
}

namespace {

const char* const kNft = "/usr/sbin/nft";

bool nft(const std::vector<std::string>& args, std::string* why = nullptr)
{
    CommandResult r = runProgram(kNft, args, 10s);
    if (r.exitCode != 0 && why != nullptr)
        *why = "nft " + args.front() + " failed: " + r.err;
    return r.exitCode == 0;
}

std::unique_ptr<Process> startProgram(const NamingService& ns, const char* binary,
                                      const char* instance, const std::string& endpoint,
                                      std::string& problem)
{
    std::vector<std::string> args = ns.componentArgs();
    for (const std::string& option :
         {"corba.endpoints:" + endpoint, std::string("exec_cxt.periodic.rate:50")})
        args.insert(args.end(), {"-o", option});
    auto process = std::make_unique<Process>(binPath(binary), args);
    if (!process->waitForOutput(std::string("[rtm] ") + instance + " created"))
        problem = std::string(instance) + " did not start:\n" + process->describe();
    return process;
}

} // namespace

bool enterOwnNetwork(std::string& why)
{
    if (access(kNft, X_OK) != 0) {
        why = "nft is not installed";
        return false;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        why = "cannot make a network namespace (needs root or CAP_SYS_ADMIN)";
        return false;
    }
    CommandResult up = runProgram("/usr/sbin/ip", {"link", "set", "lo", "up"}, 10s);
    if (up.exitCode != 0) {
        why = "cannot bring loopback up in the new namespace: " + up.err;
        return false;
    }
    return nft({"add", "table", "inet", "stops"}, &why);
}

StopOutcome runStopCase(const NamingService& ns, const StopPair& pair, PeerFault fault, StopBy stop)
{
    StopOutcome outcome;
    const int peer_port = freeLoopbackPort();
    auto peer = startProgram(ns, pair.peerProgram, pair.peerInstance,
                             "127.0.0.1:" + std::to_string(peer_port), outcome.problem);
    if (!outcome.problem.empty())
        return outcome;
    auto program = startProgram(ns, pair.program, pair.instance, "127.0.0.1:", outcome.problem);
    if (!outcome.problem.empty())
        return outcome;
    CommandResult connect = runRtctl(ns.address(), {"connect", pair.fromPort, pair.toPort});
    if (connect.exitCode != 0) {
        outcome.problem = "connect failed: " + connect.describe();
        return outcome;
    }

    bool dropped = false;
    switch (fault) {
    case PeerFault::None:
        break;
    case PeerFault::Stopped:
        peer->signal(SIGSTOP);
        break;
    case PeerFault::Killed:
        peer->signal(SIGKILL);
        peer->waitExit();
        break;
    case PeerFault::DroppedLink: {
        const std::string port = std::to_string(peer_port);
        dropped =
            nft({"add", "chain", "inet", "stops", "out", "{ type filter hook output priority 0; }"},
                &outcome.problem) &&
            nft({"add", "rule", "inet", "stops", "out", "tcp", "dport", port, "drop"},
                &outcome.problem) &&
            nft({"add", "rule", "inet", "stops", "out", "tcp", "sport", port, "drop"},
                &outcome.problem);
        if (!dropped)
            return outcome;
        break;
    }
    }

    const auto asked = std::chrono::steady_clock::now();
    if (stop == StopBy::Sigterm) {
        program->signal(SIGTERM);
    } else {
        CommandResult exit = runRtctl(ns.address(), {"exit", pair.instance});
        if (exit.exitCode != 0)
            outcome.problem = "rtctl exit failed: " + exit.describe();
    }
    outcome.ended = program->waitExit(10s);
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    outcome.exitCode = program->exitCode();
    outcome.finalized = program->output().find(std::string("[rtm] ") + pair.instance +
                                               " finalized") != std::string::npos;
    outcome.log = program->describe();

    if (dropped)
        nft({"flush", "chain", "inet", "stops", "out"});
    if (fault == PeerFault::Stopped)
        peer->signal(SIGCONT);
    outcome.unbound = runRtctl(ns.address(), {"state", pair.instance}, 10s).exitCode != 0;
    return outcome;
}

} // namespace skyplan::test
