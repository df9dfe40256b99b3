// rtctl log of the demo's capture output (eight camera pictures a record, 30
// records a second) for two minutes: records written against records sent,
// and the bytes per second the file takes, against the rate this process
// writes the same amount to the same disk in the same run. Checks free disk
// first (it skips, saying why, with less than twice what it writes) and
// deletes its files.
//   rtctl_log_bench [--seconds S] [--dir DIR]
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "RecordLog.h"
#include "TempDir.h"

#include <sys/statvfs.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

using namespace skyplan::test;

namespace {

constexpr double kExpectedBytesPerSecond = 30 * 1.8e6;

double freeBytes(const std::string& dir)
{
    struct statvfs stats;
    if (statvfs(dir.c_str(), &stats) != 0)
        return 0;
    return static_cast<double>(stats.f_bavail) * static_cast<double>(stats.f_frsize);
}

// This process writing record-sized blocks to the disk for `seconds`: bytes a second.
double diskBaseline(const std::string& path, std::size_t block, double seconds)
{
    std::vector<unsigned char> data(block, 0x5a);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::size_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto next = start;
    while (std::chrono::steady_clock::now() < end) {
        written += std::fwrite(data.data(), 1, data.size(), file);
        std::fflush(file);
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
    }
    std::fclose(file);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove(path);
    return static_cast<double>(written) / elapsed;
}

long field(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern)))
        return -1;
    return std::stol(match[1]);
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 120;
    std::string base;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(5.0, std::atof(argv[i + 1]));
        if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
    }
    TempDir dir(base.empty() ? "log-bench" : base + "/log-bench");
    const double needed = 2 * kExpectedBytesPerSecond * seconds;
    const double available = freeBytes(dir.path());
    if (available < needed) {
        std::printf("rtctl log benchmark skipped: %.1f GB free in %s, it needs twice the %.1f GB "
                    "it writes\n",
                    available / 1e9, dir.path().c_str(), needed / 2e9);
        return 0;
    }

    NamingService ns;
    std::vector<std::string> args = ns.componentArgs();
    for (const std::string& option :
         {std::string("corba.endpoints:127.0.0.1:"), std::string("exec_cxt.periodic.rate:30"),
          "camera.sdk.rig:" + std::string(SKYPLAN_SOURCE_DIR) + "/conf/demo/rig-scene.txt"})
        args.insert(args.end(), {"-o", option});
    ProcessOptions options;
    options.workDir = dir.path();
    Process capture(binPath("OctograbComp"), args, options);
    if (!capture.waitForOutput("[rtm] Octograb0 created", 20s)) {
        std::fprintf(stderr, "the capture did not come up\n%s\n", capture.describe().c_str());
        return 1;
    }
    const std::string log = dir.file("capture.log");
    Process logger(binPath("rtctl"),
                   {"--ns", ns.address(), "log", "Octograb0:MultiCaptureDataOut", "--out", log,
                    "--duration", std::to_string(seconds + 30)},
                   options);
    for (int i = 0; i < 100 &&
         runRtctl(ns.address(), {"cat", "Octograb0"}).out.find("Connection:") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(50ms);
    if (runRtctl(ns.address(), {"activate", "Octograb0"}).exitCode != 0 ||
        runRtctl(ns.address(),
                 {"call", "Octograb0:NM33CameraControlServ", "NM33CaptureTrigger",
                  "ReqNM33CaptureTrigger", "1"})
                .exitCode != 0) {
        std::fprintf(stderr, "the capture did not start streaming\n%s\n",
                     capture.describe().c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The writer stops first, so every record it sent has had time to arrive.
    runRtctl(ns.address(), {"deactivate", "Octograb0"});
    const double streamed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(2s);
    const std::string cat = runRtctl(ns.address(), {"cat", "Octograb0"}).out;
    const long sent = field(cat, "status\\.sent: ([0-9]+)");
    const long dropped = field(cat, "status\\.dropped: ([0-9]+)");
    logger.signal(SIGINT);
    logger.waitExit(30s);
    const long written = field(logger.stdoutText(), "([0-9]+) records of");

    long readable = 0;
    std::uint64_t record_bytes = 0;
    {
        rtctl::RecordLogReader reader;
        std::string problem;
        rtctl::LogRecord record;
        if (reader.open(log, problem))
            while (reader.next(record)) {
                ++readable;
                record_bytes = record.cdr.size();
            }
    }
    const double file_bytes =
        std::filesystem::exists(log) ? static_cast<double>(std::filesystem::file_size(log)) : 0;
    std::filesystem::remove(log);
    const double baseline =
        diskBaseline(dir.file("baseline.bin"), record_bytes > 0 ? record_bytes : 1800000, 10);

    std::printf("rtctl log of Octograb0:MultiCaptureDataOut for %.0f s\n", streamed);
    std::printf("  records sent %ld (dropped by the writer %ld), written %ld, read back %ld, "
                "lost %ld\n",
                sent, dropped, written, readable, sent >= 0 && written >= 0 ? sent - written : -1);
    std::printf("  record %.2f MB; %.1f records/s\n", static_cast<double>(record_bytes) / 1e6,
                static_cast<double>(written) / streamed);
    std::printf("  file %.2f GB, %.1f MB/s sustained\n", file_bytes / 1e9,
                file_bytes / streamed / 1e6);
    std::printf("  baseline: this process writing the same blocks at 30/s, %.1f MB/s; ratio "
                "%.2f\n",
                baseline / 1e6, baseline > 0 ? (file_bytes / streamed) / baseline : 0.0);
    return 0;
}
