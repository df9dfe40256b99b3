// Time per composite of the straightforward and the fast composition, on one
// thread, on the composer's default count and on all cores, next to a baseline measured in the same run: one
// memcpy of the bytes a composite touches (eight frames, the canvas, the
// output). Then as the composer runs: paced at 30 (and 5) composites a second
// with the caller asleep in between, warm and with the caches evicted before
// each composite, CPU per composite against the straightforward composition
// paced the same way. Prints figures and ratios; asserts nothing.
//   composition_bench [--paced-only | --paced-at RATE]
// --paced-at prints only "straightforward MS fast MS" at RATE, warm, for
// scripts that set the running program beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "Composition.h"
#include "GroundPlaneGeometry.h"

namespace {

using namespace skyplan;

constexpr int kRuns = 7;

struct Timing {
    double wallMs; // median over the runs, per composite
    double cpuMs; // process CPU time of the median run, per composite
};

constexpr int kPacedRuns = 3;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

Timing measure(int perRun, const std::function<void()>& once)
{
    once(); // warm caches and maps
    std::vector<std::pair<double, double>> runs;
    for (int r = 0; r < kRuns; ++r) {
        const double cpu0 = cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        for (int i = 0; i < perRun; ++i)
            once();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        runs.emplace_back(wall, cpuSeconds() - cpu0);
    }
    std::sort(runs.begin(), runs.end());
    const auto& median = runs[kRuns / 2];
    return {median.first * 1e3 / perRun, median.second * 1e3 / perRun};
}

// Writes a buffer twice the size of the last-level cache, so the next
// composite finds none of its data (maps, scratch images, frames) cached.
class CacheEvictor {
public:
    CacheEvictor()
        : buffer_(std::size_t(64) << 20, 1)
    { }
    void evict()
    {
        for (std::size_t i = 0; i < buffer_.size(); i += 64)
            buffer_[i] = static_cast<unsigned char>(buffer_[i] + 1);
    }

private:
    std::vector<unsigned char> buffer_;
};

// Process CPU per composite (all threads, wake-ups included) when composites
// come at rate per second and the caller sleeps in between; median of runs.
// Cold: caches evicted before each composite, the eviction not counted.
double measurePaced(double rate, int perRun, bool cold, const std::function<void()>& once)
{
    static CacheEvictor evictor;
    once();
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / rate));
    std::vector<double> runs;
    for (int r = 0; r < kPacedRuns; ++r) {
        double evicting = 0;
        auto next = std::chrono::steady_clock::now() + period;
        const double cpu0 = cpuSeconds();
        for (int i = 0; i < perRun; ++i) {
            if (cold) {
                const double e0 = cpuSeconds();
                evictor.evict();
                evicting += cpuSeconds() - e0;
            }
            once();
            std::this_thread::sleep_until(next);
            next += period;
        }
        runs.push_back((cpuSeconds() - cpu0 - evicting) * 1e3 / perRun);
    }
    std::sort(runs.begin(), runs.end());
    return runs[kPacedRuns / 2];
}

// The sample frames when they can be read, otherwise fixed random frames.
std::vector<std::vector<unsigned char>> loadFrames()
{
    std::vector<std::vector<unsigned char>> frames(kSlotCount);
    std::mt19937 rng(42);
    for (int s = 0; s < kSlotCount; ++s) {
        const std::string path =
            std::string(SKYPLAN_SOURCE_DIR) + "/samples/frames/" + char('A' + s) + ".png";
        const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
        if (image.cols == kFrameWidth && image.rows == kFrameHeight && image.isContinuous()) {
            frames[s].assign(image.data, image.data + image.total() * 3);
        } else {
            frames[s].resize(std::size_t(kFrameWidth) * kFrameHeight * 3);
            for (auto& b : frames[s])
                b = static_cast<unsigned char>(rng());
        }
    }
    return frames;
}

void print(const char* name, const Timing& t, const Timing& base, double straightWall)
{
    std::printf(
        "%-34s %8.3f ms wall %8.3f ms cpu   %6.1fx memcpy   %5.2fx faster than straightforward\n",
        name, t.wallMs, t.cpuMs, t.wallMs / base.wallMs, straightWall / t.wallMs);
}

} // namespace

// Paced figures: what a composite costs the running composer.
void printPaced(const Frames& frames, const CompositionSettings& settings,
                std::vector<unsigned char>& out)
{
    const double load = [] {
        double l = -1;
        if (FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(f, "%lf", &l) != 1)
                l = -1;
            std::fclose(f);
        }
        return l;
    }();
    std::printf("paced: process CPU per composite, caller asleep between composites, median of %d "
                "runs; load %.1f\n",
                kPacedRuns, load);
    ReferenceComposition straight(1);
    const int defaultThreads = defaultCompositionThreads();
    // The default beside the other choice the composer could make.
    const int otherThreads = defaultThreads == 1 ? 2 : 1;
    FastComposition fastDefault(defaultThreads), fastOther(otherThreads);
    auto threadCount = [](int n) { return std::to_string(n) + (n == 1 ? " thread" : " threads"); };
    auto compose = [&](auto& composer) {
        return [&] { composer.compose(frames, settings, out.data(), nullptr); };
    };
    struct Line {
        const char* mode;
        double rate;
        bool cold;
        int perRun;
    };
    const Line lines[] = {
        {"30/s warm", 30, false, 60}, {"30/s cold", 30, true, 60}, {"5/s warm", 5, false, 15}};
    for (const Line& line : lines) {
        const double s1 =
            measurePaced(line.rate, std::max(10, line.perRun / 4), line.cold, compose(straight));
        const double fd = measurePaced(line.rate, line.perRun, line.cold, compose(fastDefault));
        const double fo = measurePaced(line.rate, line.perRun, line.cold, compose(fastOther));
        std::printf("%-10s straightforward 1 thread %7.3f ms | fast %s (composer default) %6.3f "
                    "ms, %5.2fx faster"
                    " | fast %s %6.3f ms, %5.2fx faster\n",
                    line.mode, s1, threadCount(defaultThreads).c_str(), fd, s1 / fd,
                    threadCount(otherThreads).c_str(), fo, s1 / fo);
    }
}

int main(int argc, char** argv)
{
    const bool pacedOnly = argc > 1 && std::string(argv[1]) == "--paced-only";
    const double pacedAt =
        argc > 2 && std::string(argv[1]) == "--paced-at" ? std::atof(argv[2]) : 0;
    const auto pixels = loadFrames();
    Frames frames;
    for (int s = 0; s < kSlotCount; ++s)
        frames[s] = {kFrameWidth, kFrameHeight, pixels[s].data(), pixels[s].size()};
    const CompositionSettings settings = defaultCompositionSettings();
    std::vector<unsigned char> out(kCompositeBytes);

    if (pacedAt > 0) {
        ReferenceComposition straight(1);
        FastComposition fast(defaultCompositionThreads());
        const int count = std::max(10, int(pacedAt * 2));
        const double s = measurePaced(pacedAt, std::max(5, count / 4), false, [&] {
            straight.compose(frames, settings, out.data(), nullptr);
        });
        const double f = measurePaced(pacedAt, count, false,
                                      [&] { fast.compose(frames, settings, out.data(), nullptr); });
        std::printf("straightforward %.3f fast %.3f\n", s, f);
        return 0;
    }
    if (pacedOnly) {
        printPaced(frames, settings, out);
        return 0;
    }
    const std::size_t touched = std::size_t(kSlotCount) * kFrameWidth * kFrameHeight * 3 +
        std::size_t(kCanvasWidth) * kCanvasHeight * 3 + kCompositeBytes;
    std::vector<unsigned char> from(touched, 1), to(touched);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("composites of 8 frames 320x240 -> 471x495, default configuration; median of %d "
                "runs; %d cores\n",
                kRuns, cores);

    const Timing base = measure(400, [&] { std::memcpy(to.data(), from.data(), touched); });
    std::printf("%-34s %8.3f ms wall %8.3f ms cpu   (%.2f MB)\n", "baseline memcpy", base.wallMs,
                base.cpuMs, touched / 1e6);

    auto timeComposer = [&](auto& composer, int perRun) {
        return measure(perRun, [&] { composer.compose(frames, settings, out.data(), nullptr); });
    };
    ReferenceComposition straight1(1), straightAll(0);
    const Timing s1 = timeComposer(straight1, 40);
    const Timing sAll = timeComposer(straightAll, 40);
    print("straightforward, 1 thread", s1, base, s1.wallMs);
    print("straightforward, all cores", sAll, base, s1.wallMs);

    // One thread, the composer's default, then more threads up to all cores.
    const int defaultThreads = defaultCompositionThreads();
    std::vector<int> counts;
    for (int n : {1, 2, 4, 8, cores, defaultThreads})
        if (n <= cores)
            counts.push_back(n);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    std::vector<Timing> fast;
    for (int n : counts) {
        FastComposition composer(n);
        fast.push_back(timeComposer(composer, 300));
        std::string name = "fast, " + std::to_string(n) + (n == 1 ? " thread" : " threads");
        if (n == defaultThreads)
            name += " (composer default)";
        if (n == cores)
            name += " (all cores)";
        print(name.c_str(), fast.back(), base, s1.wallMs);
    }
    std::printf("fast CPU time against 1 thread:");
    for (std::size_t i = 1; i < counts.size(); ++i)
        std::printf(" %.2fx on %d", fast[i].cpuMs / fast[0].cpuMs, counts[i]);
    std::printf("\n");
    const Timing& f1 = fast.front();
    const Timing& fAll = fast.back();
    std::printf("fast vs straightforward: %.2fx on 1 thread, %.2fx on all cores (wall)\n",
                s1.wallMs / f1.wallMs, sAll.wallMs / fAll.wallMs);
    printPaced(frames, settings, out);
    return 0;
}
