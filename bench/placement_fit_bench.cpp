// Time per placement fit on one thread, on the synthetic scene from starts
// perturbed as the accuracy test perturbs them (slots B..H up to 20 pixels
// and 10 degrees off), for the coarse-to-fine search and, on fewer seeds, the
// exhaustive one; next to a baseline measured in the same run: one
// straightforward composition on one thread. Prints figures and ratios;
// asserts nothing.
//   placement_fit_bench [SEEDS [EXHAUSTIVE_SEEDS]]   (defaults 20 and 2)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ComposerParameters.h"
#include "Composition.h"
#include "GroundPlaneGeometry.h"
#include "PlacementFit.h"
#include "scene/SceneCamera.h"

namespace {

using namespace skyplan;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

CompositionSettings perturbed(const CompositionSettings& truth, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> shift(-20, 20), turn(-10, 10);
    CompositionSettings s = truth;
    for (int slot = 1; slot < kSlotCount; ++slot) {
        const ParameterSpec& xs = kComposerParameters[std::size_t(5 + 2 * slot)];
        const ParameterSpec& ys = kComposerParameters[std::size_t(6 + 2 * slot)];
        s.x[slot] = std::clamp(truth.x[slot] + shift(random), xs.min, xs.max);
        s.y[slot] = std::clamp(truth.y[slot] + shift(random), ys.min, ys.max);
        if (kSlotLayouts[std::size_t(slot)].turn == SlotTurn::Rotated)
            s.angle[slot] = std::clamp(truth.angle[slot] + turn(random), -360, 360);
    }
    return s;
}

struct Series {
    std::vector<double> ms;
    int exactSlots = 0;
    int slots = 0;
    double median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

Series run(const Frames& frames, int seeds, FitSearch search)
{
    const CompositionSettings truth = defaultCompositionSettings();
    PlacementFitOptions options;
    options.search = search;
    Series series;
    for (int seed = 1; seed <= seeds; ++seed) {
        const CompositionSettings start = perturbed(truth, unsigned(seed));
        PlacementFitResult fit;
        std::string error;
        const Clock::time_point t0 = Clock::now();
        if (!fitPlacement(frames, start, options, &fit, &error)) {
            std::fprintf(stderr, "placement_fit_bench: %s\n", error.c_str());
            std::exit(1);
        }
        series.ms.push_back(msSince(t0));
        for (int slot = 1; slot < kSlotCount; ++slot) {
            ++series.slots;
            if (fit.settings.x[slot] == truth.x[slot] && fit.settings.y[slot] == truth.y[slot] &&
                fit.settings.angle[slot] == truth.angle[slot])
                ++series.exactSlots;
        }
    }
    return series;
}

} // namespace

int main(int argc, char** argv)
{
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int exhaustiveSeeds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 2;

    std::array<cv::Mat, kSlotCount> images;
    Frames frames;
    for (int s = 0; s < kSlotCount; ++s) {
        renderSceneCamera(char('A' + s), 0, images[std::size_t(s)]);
        const cv::Mat& f = images[std::size_t(s)];
        frames[std::size_t(s)] = {f.cols, f.rows, f.data, f.total() * f.elemSize()};
    }

    // Baseline: the straightforward composition on one thread, median of 15.
    ReferenceComposition composition(1);
    std::vector<unsigned char> out(kCompositeBytes);
    std::vector<double> composeMs;
    const CompositionSettings truth = defaultCompositionSettings();
    for (int i = 0; i < 15; ++i) {
        const Clock::time_point t0 = Clock::now();
        composition.compose(frames, truth, out.data(), nullptr);
        composeMs.push_back(msSince(t0));
    }
    std::sort(composeMs.begin(), composeMs.end());
    const double baseline = composeMs[composeMs.size() / 2];
    std::printf("baseline: straightforward composition, one thread: %.2f ms\n", baseline);

    const Series fine = run(frames, seeds, FitSearch::CoarseToFine);
    std::printf("coarse-to-fine, %d fits: median %.0f ms (%.0fx baseline), max %.0f ms (%.0fx); "
                "exact %d of %d slots\n",
                seeds, fine.median(), fine.median() / baseline, fine.max(), fine.max() / baseline,
                fine.exactSlots, fine.slots);
    if (exhaustiveSeeds > 0) {
        const Series full = run(frames, exhaustiveSeeds, FitSearch::Exhaustive);
        std::printf("exhaustive, %d fits: median %.0f ms (%.0fx baseline), max %.0f ms (%.0fx); "
                    "exact %d of %d slots; %.1fx the coarse-to-fine median\n",
                    exhaustiveSeeds, full.median(), full.median() / baseline, full.max(),
                    full.max() / baseline, full.exactSlots, full.slots,
                    full.median() / fine.median());
    }
    return 0;
}
