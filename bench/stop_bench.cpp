// How long each program takes to end on SIGTERM and on rtctl exit while its
// peer runs (the baseline, measured in the same run), is stopped, killed or
// behind a dropped link. Prints median and maximum per case against the 2 s
// target, and the ratio of each median to the baseline's.
// usage: stop_bench [ROUNDS]   (default 3)
#include "NamingService.h"
#include "StopRig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace skyplan::test;

namespace {

struct Figures {
    double median = 0;
    double max = 0;
};

Figures figures(std::vector<double> times)
{
    Figures f;
    if (times.empty())
        return f;
    std::sort(times.begin(), times.end());
    f.median = times[times.size() / 2];
    f.max = times.back();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string why;
    const bool own_network = enterOwnNetwork(why);
    if (!own_network)
        std::printf("dropped link left out: %s\n", why.c_str());
    NamingService ns;

    const PeerFault faults[] = {PeerFault::None, PeerFault::Stopped, PeerFault::Killed,
                                PeerFault::DroppedLink};
    std::map<std::pair<int, int>, std::vector<double>> times; // (fault, stop) -> seconds
    int failures = 0;
    for (int round = 0; round < rounds; ++round)
        for (const StopPair& pair : kStopPairs)
            for (PeerFault fault : faults) {
                if (fault == PeerFault::DroppedLink && !own_network)
                    continue;
                for (StopBy stop : {StopBy::Sigterm, StopBy::RtctlExit}) {
                    StopOutcome outcome = runStopCase(ns, pair, fault, stop);
                    if (!outcome.problem.empty() || !outcome.ended || outcome.exitCode != 0) {
                        std::printf("%s, %s, %s: %s\n", pair.instance, faultName(fault),
                                    stopName(stop),
                                    !outcome.problem.empty() ? outcome.problem.c_str()
                                        : outcome.ended      ? "exit status not 0"
                                                             : "did not end within 10 s");
                        ++failures;
                        continue;
                    }
                    times[{static_cast<int>(fault), static_cast<int>(stop)}].push_back(
                        outcome.seconds);
                }
            }

    std::printf("stop times over %d rounds of the three programs (target 2.000 s)\n", rounds);
    std::printf("%-26s %-11s %8s %8s %10s %10s\n", "peer", "stop", "median", "max", "max/target",
                "med/base");
    std::vector<double> all_faulty;
    for (StopBy stop : {StopBy::Sigterm, StopBy::RtctlExit}) {
        const Figures base = figures(times[{0, static_cast<int>(stop)}]);
        for (PeerFault fault : faults) {
            const auto& list = times[{static_cast<int>(fault), static_cast<int>(stop)}];
            if (list.empty())
                continue;
            const Figures f = figures(list);
            if (fault != PeerFault::None)
                all_faulty.insert(all_faulty.end(), list.begin(), list.end());
            std::printf("%-26s %-11s %7.3fs %7.3fs %10.2f %10.1f\n", faultName(fault),
                        stopName(stop), f.median, f.max, f.max / 2.0,
                        base.median > 0 ? f.median / base.median : 0.0);
        }
    }
    const Figures overall = figures(all_faulty);
    std::printf("with a peer down: median %.3f s, max %.3f s over %zu stops; %d failed\n",
                overall.median, overall.max, all_faulty.size(), failures);
    return failures == 0 ? 0 : 1;
}
