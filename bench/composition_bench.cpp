// Time per composite of the straightforward and the fast composition, on one
// thread, on the composer's default count and on all cores, next to a
// baseline measured in the same run: one memcpy of the bytes a composite
// touches (eight frames, the canvas, the output). Then as the composer runs,
// in runs that take the straightforward composition and the fast one (on the
// default thread count and the other choice) in turn: back to back with the
// caches evicted before each composite, paced at 30 composites a second with
// the caller asleep in between, the same with the caches evicted, and paced
// at 5 a second. Each such figure is the median of three runs; the composing
// part is the time of the compose call alone, the CPU figure the process's
// CPU per composite, wake-ups included. First the distinct cache lines one
// composite touches, as the fast composition records them from its own plan.
// Prints figures and ratios; asserts nothing.
//   composition_bench [--paced-only | --paced-at RATE]
// --paced-at prints only "straightforward MS fast MS" (process CPU per
// composite, median of three runs taken in turns) at RATE, warm, for scripts
// that set the running program beside it.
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
#include "LineTrace.h"

namespace {

using namespace skyplan;

constexpr int kRuns = 7; // back to back, warm
constexpr int kPacedRuns = 3; // every other mode, taken in turns

struct Timing {
    double wallMs; // median over the runs, per composite
    double cpuMs; // process CPU time of the median run, per composite
};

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

struct Mode {
    const char* name;
    double rate; // composites a second; 0: back to back
    bool cold; // caches evicted before each composite
    int perRun;
};

struct RunResult {
    double composeMs; // median time of the compose call alone
    double cpuMs; // process CPU per composite, eviction not counted
};

// One run of a mode: perRun composites, the caller asleep between paced ones.
RunResult runMode(const Mode& mode, int perRun, const std::function<void()>& once)
{
    static CacheEvictor evictor;
    once();
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(mode.rate > 0 ? 1.0 / mode.rate : 0.0));
    std::vector<double> composing;
    double evicting = 0;
    auto next = std::chrono::steady_clock::now() + period;
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < perRun; ++i) {
        if (mode.cold) {
            const double e0 = cpuSeconds();
            evictor.evict();
            evicting += cpuSeconds() - e0;
        }
        const auto t0 = std::chrono::steady_clock::now();
        once();
        composing.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3);
        if (mode.rate > 0) {
            std::this_thread::sleep_until(next);
            next += period;
        }
    }
    const double cpu = (cpuSeconds() - cpu0 - evicting) * 1e3 / perRun;
    std::nth_element(composing.begin(), composing.begin() + composing.size() / 2, composing.end());
    return {composing[composing.size() / 2], cpu};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Contender {
    std::string name;
    int perRunDivisor; // the straightforward composition runs fewer composites
    std::function<void()> once;
    std::vector<double> composeMs, cpuMs;
};

// Every mode in runs that take the contenders in turn; medians of kPacedRuns,
// ratios against the first contender (the straightforward composition).
void printModes(std::vector<Contender>& contenders, const std::vector<Mode>& modes)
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
    std::printf("\nas the composer runs: composing part (the compose call) and process CPU per "
                "composite, median of %d runs taken in turns; load %.1f\n",
                kPacedRuns, load);
    for (const Mode& mode : modes) {
        for (Contender& c : contenders)
            c.composeMs.clear(), c.cpuMs.clear();
        for (int r = 0; r < kPacedRuns; ++r)
            for (Contender& c : contenders) {
                const RunResult result =
                    runMode(mode, std::max(8, mode.perRun / c.perRunDivisor), c.once);
                c.composeMs.push_back(result.composeMs);
                c.cpuMs.push_back(result.cpuMs);
            }
        const double straightCompose = median(contenders.front().composeMs);
        const double straightCpu = median(contenders.front().cpuMs);
        for (const Contender& c : contenders) {
            const double compose = median(c.composeMs), cpu = median(c.cpuMs);
            std::printf("%-18s %-30s composing %7.3f ms (%6.2fx faster)  cpu %7.3f ms (%6.2fx)\n",
                        mode.name, c.name.c_str(), compose, straightCompose / compose, cpu,
                        straightCpu / cpu);
        }
    }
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

void printLines(const char* name, const LineTrace& trace)
{
    std::printf("%-26s %6zu lines (%.2f MB): tables %6zu  frames %6zu  warped scratch %6zu  "
                "output %6zu\n",
                name, trace.lines(), double(trace.lines() * kTracedLineBytes) / 1e6,
                trace.lines(TracedData::Tables), trace.lines(TracedData::Frames),
                trace.lines(TracedData::Scratch), trace.lines(TracedData::Output));
}

// The lines of one composite after one untraced composite with the same
// input, as the composer composes them one after another.
void printLinesOf(const char* name, const Frames& frames, const CompositionSettings& settings,
                  unsigned char* out)
{
    FastComposition fast(1);
    fast.compose(frames, settings, out, nullptr);
    LineTrace trace;
    std::string error;
    if (!fast.composeTraced(frames, settings, out, trace, &error)) {
        std::printf("%s: %s\n", name, error.c_str());
        return;
    }
    printLines(name, trace);
}

std::string threadCount(int n)
{
    return std::to_string(n) + (n == 1 ? " thread" : " threads");
}

} // namespace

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

    ReferenceComposition straight1(1);
    const int defaultThreads = defaultCompositionThreads();
    // The default beside the other choice the composer could make.
    const int otherThreads = defaultThreads == 1 ? 2 : 1;
    FastComposition fastDefault(defaultThreads), fastOther(otherThreads);
    auto compose = [&](auto& composer) {
        return [&] { composer.compose(frames, settings, out.data(), nullptr); };
    };

    if (pacedAt > 0) {
        const int count = std::max(10, int(pacedAt * 2));
        const Mode mode{"", pacedAt, false, count};
        std::vector<double> s, f;
        for (int r = 0; r < kPacedRuns; ++r) {
            s.push_back(runMode(mode, std::max(5, count / 4), compose(straight1)).cpuMs);
            f.push_back(runMode(mode, count, compose(fastDefault)).cpuMs);
        }
        std::printf("straightforward %.3f fast %.3f\n", median(s), median(f));
        return 0;
    }

    std::vector<Contender> contenders = {
        {"straightforward, 1 thread", 8, compose(straight1), {}, {}},
        {"fast, " + threadCount(defaultThreads) + " (default)", 1, compose(fastDefault), {}, {}},
        {"fast, " + threadCount(otherThreads), 1, compose(fastOther), {}, {}},
    };
    const std::vector<Mode> modes = {{"cold, back to back", 0, true, 60},
                                     {"paced 30/s", 30, false, 60},
                                     {"paced 30/s, cold", 30, true, 60},
                                     {"paced 5/s", 5, false, 15}};
    std::printf(
        "distinct cache lines one composite touches (default configuration, sample frames):\n");
    printLinesOf("fast, 1 thread", frames, settings, out.data());
    if (pacedOnly) {
        printModes(contenders, modes);
        return 0;
    }

    const std::size_t touched = std::size_t(kSlotCount) * kFrameWidth * kFrameHeight * 3 +
        std::size_t(kCanvasWidth) * kCanvasHeight * 3 + kCompositeBytes;
    std::vector<unsigned char> from(touched, 1), to(touched);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("\nback to back: composites of 8 frames 320x240 -> 471x495, default "
                "configuration; median of %d runs; %d cores\n",
                kRuns, cores);

    const Timing base = measure(400, [&] { std::memcpy(to.data(), from.data(), touched); });
    std::printf("%-34s %8.3f ms wall %8.3f ms cpu   (%.2f MB)\n", "baseline memcpy", base.wallMs,
                base.cpuMs, touched / 1e6);

    auto timeComposer = [&](auto& composer, int perRun) {
        return measure(perRun, [&] { composer.compose(frames, settings, out.data(), nullptr); });
    };
    ReferenceComposition straightAll(0);
    const Timing s1 = timeComposer(straight1, 40);
    const Timing sAll = timeComposer(straightAll, 40);
    print("straightforward, 1 thread", s1, base, s1.wallMs);
    print("straightforward, all cores", sAll, base, s1.wallMs);

    // One thread, the composer's default, then more threads up to all cores.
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
        std::string name = "fast, " + threadCount(n);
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
    std::printf("fast vs straightforward: %.2fx on 1 thread, %.2fx on all cores (wall)\n",
                s1.wallMs / fast.front().wallMs, sAll.wallMs / fast.back().wallMs);
    printModes(contenders, modes);
    return 0;
}
