// rtctl replay's timing: a log of TimedLong records at uneven intervals
// (5 to 50 ms) replayed into a component that notes each arrival; the error
// of each arrival against the recorded timing (median, p99), against the
// baseline of the same schedule slept to by this process in the same run
// (what the host's scheduling alone costs).
//   rtctl_replay_bench [--records N]
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "RecordLog.h"
#include "TempDir.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

using namespace skyplan::test;

namespace {

const int kIntervalsMs[] = {5, 33, 10, 50, 20, 8, 40};

std::vector<std::uint64_t> schedule(int records)
{
    std::vector<std::uint64_t> times;
    std::uint64_t t = 1'700'000'000'000'000'000ull;
    for (int i = 0; i < records; ++i) {
        times.push_back(t);
        t += static_cast<std::uint64_t>(kIntervalsMs[i % 7]) * 1'000'000ull;
    }
    return times;
}

// A TimedLong's plain CDR, little-endian: sec, nsec, data.
std::vector<unsigned char> timedLong(std::uint32_t sec, std::uint32_t nsec, std::int32_t data)
{
    std::vector<unsigned char> out(12);
    std::memcpy(&out[0], &sec, 4);
    std::memcpy(&out[4], &nsec, 4);
    std::memcpy(&out[8], &data, 4);
    return out;
}

struct Errors {
    double median = 0, p99 = 0, max = 0;
};

Errors summarise(std::vector<double> errors)
{
    Errors e;
    if (errors.empty())
        return e;
    std::sort(errors.begin(), errors.end());
    e.median = errors[errors.size() / 2];
    e.p99 = errors[std::min(errors.size() - 1, static_cast<std::size_t>(errors.size() * 0.99))];
    e.max = errors.back();
    return e;
}

// This process sleeping to the same schedule: its own wake-up error, ms.
std::vector<double> baseline(const std::vector<std::uint64_t>& times)
{
    std::vector<double> errors;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t t : times) {
        const auto due = start + std::chrono::nanoseconds(t - times[0]);
        std::this_thread::sleep_until(due);
        errors.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due)
                .count());
    }
    return errors;
}

} // namespace

int main(int argc, char** argv)
{
    int records = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--records") == 0)
            records = std::max(2, std::atoi(argv[i + 1]));
    TempDir dir("replay-bench");
    const std::vector<std::uint64_t> times = schedule(records);
    const std::string log = dir.file("drive.log");
    {
        rtctl::RecordLogWriter writer;
        std::string problem;
        if (!writer.open(log, problem)) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        std::uint32_t stream = writer.addStream("Bench0:out", "IDL:RTC/TimedLong:1.0", true);
        for (int i = 0; i < records; ++i) {
            auto cdr = timedLong(static_cast<std::uint32_t>(i), 0, i);
            writer.addRecord(stream, times[i], cdr.data(), cdr.size());
        }
        writer.close();
    }

    NamingService ns;
    std::vector<std::string> args = ns.componentArgs();
    for (const char* option : {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:200"})
        args.insert(args.end(), {"-o", option});
    ProcessOptions options;
    options.workDir = dir.path();
    Process standin(binPath("StandinBasicPortsComp"), args, options);
    if (!standin.waitForOutput("[rtm] StandinBasicPorts0 created", 20s) ||
        runRtctl(ns.address(), {"activate", "StandinBasicPorts0"}).exitCode != 0) {
        std::fprintf(stderr, "the receiving component did not come up\n%s\n",
                     standin.describe().c_str());
        return 1;
    }
    CommandResult replay = runRtctl(ns.address(), {"replay", log, "StandinBasicPorts0:longIn"},
                                    std::chrono::milliseconds(120000));
    standin.waitForCount("[standin] longIn", records, 5s);
    if (replay.exitCode != 0) {
        std::fprintf(stderr, "replay failed: %s\n", replay.describe().c_str());
        return 1;
    }

    // "[standin] longIn SEC.NSEC DATA at ARRIVAL_NS"
    std::map<int, std::uint64_t> arrivals;
    std::istringstream lines(standin.stdoutText());
    std::string line;
    while (std::getline(lines, line)) {
        int data = 0;
        unsigned long long at = 0;
        char stamp[64];
        if (std::sscanf(line.c_str(), "[standin] longIn %63s %d at %llu", stamp, &data, &at) == 3)
            arrivals[data] = at;
    }
    bool in_order = true;
    std::uint64_t previous = 0;
    for (const auto& [index, at] : arrivals) {
        in_order = in_order && at >= previous;
        previous = at;
    }
    std::vector<double> errors;
    if (arrivals.count(0) != 0) {
        for (const auto& [index, at] : arrivals) {
            const double recorded = static_cast<double>(times[index] - times[0]) / 1e6;
            const double played =
                (static_cast<double>(at) - static_cast<double>(arrivals[0])) / 1e6;
            errors.push_back(std::fabs(played - recorded));
        }
    }
    const Errors replayed = summarise(errors);
    const Errors slept = summarise(baseline(times));
    std::printf("replay timing, %d TimedLong records at 5-50 ms intervals (%.1f s)\n", records,
                static_cast<double>(times.back() - times[0]) / 1e9);
    std::printf("  records arrived           %zu of %d, in order: %s\n", arrivals.size(), records,
                in_order ? "yes" : "no");
    std::printf("  replay error   median %.3f ms  p99 %.3f ms  max %.3f ms\n", replayed.median,
                replayed.p99, replayed.max);
    std::printf("  baseline sleep median %.3f ms  p99 %.3f ms  max %.3f ms\n", slept.median,
                slept.p99, slept.max);
    std::printf("  ratio (replay / baseline) median %.1f  p99 %.1f; target median 5 ms: %s\n",
                slept.median > 0 ? replayed.median / slept.median : 0.0,
                slept.p99 > 0 ? replayed.p99 / slept.p99 : 0.0,
                replayed.median <= 5.0 ? "met" : "missed");
    return 0;
}
