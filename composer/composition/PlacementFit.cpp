#include "PlacementFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <unordered_map>

#include <opencv2/imgproc.hpp>

#include "CompositionInput.h"
#include "GroundPlaneGeometry.h"
#include "SlotImages.h"

namespace skyplan {

namespace {

constexpr int kCoarseStride = 4; // sample every fourth pixel of every fourth row
constexpr int kCoarseStep = 2; // grid step of the coarse search, pixels and degrees
constexpr int kCoarseBlur = 5; // box filter the coarse search compares
constexpr int kCandidates = 3; // coarse minima refined at full detail

int angleIndex(int slot)
{
    switch (slot) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 7:
        return 4;
    default:
        return -1;
    }
}
int xIndex(int slot)
{
    return 5 + 2 * slot;
}
int yIndex(int slot)
{
    return 6 + 2 * slot;
}

// A slot's turned image with the pixels whose samples lie wholly inside the
// frame, and its blurred copy for the coarse search.
struct TurnedView {
    cv::Mat image; // CV_8UC3
    cv::Mat valid; // CV_8U, 255 where every tap of the sample is inside
    cv::Mat blurred; // CV_8UC3
    cv::Mat coarseValid; // valid, shrunk by the blur's reach
};

class SlotViews {
public:
    explicit SlotViews(const Frames& frames)
    {
        const cv::Mat white(kFrameHeight, kFrameWidth, CV_8UC3, cv::Scalar(255, 255, 255));
        const cv::Mat whiteWarped = groundWarp(white);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            warped_[slot] = groundWarp(frameImage(frames[slot]));
            warpedMask_[slot] = whiteWarped;
        }
    }

    const TurnedView& view(int slot, int angle)
    {
        if (kSlotLayouts[slot].turn != SlotTurn::Rotated)
            angle = 0;
        auto found = cache_[slot].find(angle);
        if (found != cache_[slot].end())
            return found->second;
        TurnedView v;
        v.image = turnSlotImage(slot, warped_[slot], angle);
        cv::Mat mask;
        cv::extractChannel(turnSlotImage(slot, warpedMask_[slot], angle), mask, 0);
        v.valid = mask == 255;
        cv::boxFilter(v.image, v.blurred, -1, cv::Size(kCoarseBlur, kCoarseBlur));
        cv::erode(v.valid, v.coarseValid,
                  cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kCoarseBlur, kCoarseBlur)));
        return cache_[slot].emplace(angle, std::move(v)).first->second;
    }

    // Drops the slot's views: a search sweeps many angles, each needed briefly.
    void forget(int slot) { cache_[slot].clear(); }

private:
    std::array<cv::Mat, kSlotCount> warped_;
    std::array<cv::Mat, kSlotCount> warpedMask_;
    std::array<std::map<int, TurnedView>, kSlotCount> cache_;
};

struct Placed {
    const TurnedView* view;
    cv::Point at; // canvas position of the turned image's pixel (0, 0)
};

struct Sums {
    long long difference = 0; // over three channels
    long long count = 0;
};

// Adds the absolute differences of a and b where both cover the canvas,
// sampling canvas rows and columns that are multiples of stride.
void accumulate(const Placed& a, const Placed& b, int stride, bool coarse, Sums* sums)
{
    const cv::Mat& imageA = coarse ? a.view->blurred : a.view->image;
    const cv::Mat& imageB = coarse ? b.view->blurred : b.view->image;
    const cv::Mat& validA = coarse ? a.view->coarseValid : a.view->valid;
    const cv::Mat& validB = coarse ? b.view->coarseValid : b.view->valid;
    const cv::Rect overlap = cv::Rect(a.at, imageA.size()) & cv::Rect(b.at, imageB.size());
    if (overlap.empty())
        return;
    const int x0 = overlap.x + (stride - overlap.x % stride) % stride;
    const int y0 = overlap.y + (stride - overlap.y % stride) % stride;
    long long difference = 0, count = 0;
    for (int y = y0; y < overlap.br().y; y += stride) {
        const uchar* pa = imageA.ptr(y - a.at.y) + 3 * (x0 - a.at.x);
        const uchar* pb = imageB.ptr(y - b.at.y) + 3 * (x0 - b.at.x);
        const uchar* ma = validA.ptr(y - a.at.y) + (x0 - a.at.x);
        const uchar* mb = validB.ptr(y - b.at.y) + (x0 - b.at.x);
        const int samples = (overlap.br().x - x0 + stride - 1) / stride;
        // Without branches, so that the compiler can vectorise the full-detail pass.
        int rowDifference = 0, rowCount = 0;
        for (int i = 0; i < samples; ++i) {
            const int k = i * stride;
            const int both = ma[k] & mb[k] & 1;
            const uchar* qa = pa + 3 * k;
            const uchar* qb = pb + 3 * k;
            rowDifference += both *
                (std::abs(qa[0] - qb[0]) + std::abs(qa[1] - qb[1]) + std::abs(qa[2] - qb[2]));
            rowCount += both;
        }
        difference += rowDifference;
        count += rowCount;
    }
    sums->difference += difference;
    sums->count += count;
}

// Pixels both cover, and the spread of each one's grey level there.
struct OverlapTexture {
    long long count = 0;
    double spreadA = 0;
    double spreadB = 0;
};

OverlapTexture overlapTexture(const Placed& a, const Placed& b)
{
    OverlapTexture t;
    const cv::Rect overlap =
        cv::Rect(a.at, a.view->image.size()) & cv::Rect(b.at, b.view->image.size());
    double sa = 0, saa = 0, sb = 0, sbb = 0;
    for (int y = overlap.y; y < overlap.br().y; ++y) {
        const uchar* pa = a.view->image.ptr(y - a.at.y);
        const uchar* pb = b.view->image.ptr(y - b.at.y);
        const uchar* ma = a.view->valid.ptr(y - a.at.y);
        const uchar* mb = b.view->valid.ptr(y - b.at.y);
        for (int x = overlap.x; x < overlap.br().x; ++x) {
            const int ca = x - a.at.x, cb = x - b.at.x;
            if (!(ma[ca] & mb[cb]))
                continue;
            const double ga = (pa[3 * ca] + pa[3 * ca + 1] + pa[3 * ca + 2]) / 3.0;
            const double gb = (pb[3 * cb] + pb[3 * cb + 1] + pb[3 * cb + 2]) / 3.0;
            sa += ga;
            saa += ga * ga;
            sb += gb;
            sbb += gb * gb;
            ++t.count;
        }
    }
    if (t.count > 0) {
        const double n = double(t.count);
        t.spreadA = std::sqrt(std::max(0.0, saa / n - (sa / n) * (sa / n)));
        t.spreadB = std::sqrt(std::max(0.0, sbb / n - (sb / n) * (sb / n)));
    }
    return t;
}

struct Pose {
    int x = 0, y = 0, angle = 0;
    bool operator==(const Pose& o) const { return x == o.x && y == o.y && angle == o.angle; }
};

struct Range {
    int lo = 0, hi = 0;
    int clamp(int v) const { return std::min(hi, std::max(lo, v)); }
};

// Where one slot may go: ranges around its start, inside its bounds.
struct SearchSpace {
    Range x, y, angle;
};

class Fitter {
public:
    Fitter(const Frames& frames, const CompositionSettings& start,
           const PlacementFitOptions& options)
        : views_(frames)
        , start_(start)
        , options_(options)
        , current_(start)
    { }

    void run(PlacementFitResult* result);

private:
    Placed placed(int slot, const CompositionSettings& s)
    {
        return {&views_.view(slot, s.angle[slot]), {s.x[slot], s.y[slot]}};
    }
    Pose pose(int slot) const { return {current_.x[slot], current_.y[slot], current_.angle[slot]}; }
    SearchSpace space(int slot) const;
    // Mean difference per sample of slot at pose against its anchors; huge
    // when they share too few pixels.
    double cost(int slot, const Pose& p, const std::vector<int>& anchors, bool coarse);
    Pose coarseToFine(int slot, const SearchSpace& space, const std::vector<int>& anchors);
    Pose exhaustive(int slot, const SearchSpace& space, const std::vector<int>& anchors);
    Pose climb(int slot, Pose from, const SearchSpace& space, const std::vector<int>& anchors);
    std::vector<int> anchorsOf(int slot) const;
    void findPairs();
    PairFit measure(int a, int b);

    SlotViews views_;
    CompositionSettings start_;
    PlacementFitOptions options_;
    CompositionSettings current_;
    std::array<bool, kSlotCount> fitted_{};
    std::vector<PairFit> pairs_;
    // Fittable pairs, by slot: the other slot.
    std::array<std::vector<int>, kSlotCount> partners_;
    std::array<std::array<long long, kSlotCount>, kSlotCount> startOverlap_{};
    // Full-detail costs of the current search: its climbs cross the same poses.
    std::unordered_map<long long, double> known_;
};

SearchSpace Fitter::space(int slot) const
{
    auto around = [&](int index, int value, int radius) {
        if (index < 0 || !options_.adjustable[std::size_t(index)])
            return Range{value, value};
        return Range{std::max(options_.min[std::size_t(index)], value - radius),
                     std::min(options_.max[std::size_t(index)], value + radius)};
    };
    SearchSpace s;
    const bool reference = slot == options_.referenceSlot;
    s.x = reference ? Range{start_.x[slot], start_.x[slot]}
                    : around(xIndex(slot), start_.x[slot], options_.searchRadius);
    s.y = reference ? Range{start_.y[slot], start_.y[slot]}
                    : around(yIndex(slot), start_.y[slot], options_.searchRadius);
    s.angle = around(angleIndex(slot), start_.angle[slot], options_.angleRadius);
    return s;
}

double Fitter::cost(int slot, const Pose& p, const std::vector<int>& anchors, bool coarse)
{
    const long long key = ((long long)(p.angle + 1024) << 40) | ((long long)(p.y + 1024) << 20) |
        (long long)(p.x + 1024);
    if (!coarse) {
        const auto found = known_.find(key);
        if (found != known_.end())
            return found->second;
    }
    const Placed moving{&views_.view(slot, p.angle), {p.x, p.y}};
    const int stride = coarse ? kCoarseStride : 1;
    Sums sums;
    for (int other : anchors)
        accumulate(moving, placed(other, current_), stride, coarse, &sums);
    const long long needed = options_.minOverlapPixels / (2 * stride * stride);
    if (sums.count == 0 || sums.count < needed)
        return std::numeric_limits<double>::max();
    return double(sums.difference) / double(sums.count);
}

Pose Fitter::climb(int slot, Pose from, const SearchSpace& space, const std::vector<int>& anchors)
{
    double best = cost(slot, from, anchors, false);
    for (int step = 0; step < 64; ++step) {
        Pose next = from;
        double nextCost = best;
        for (int da = -1; da <= 1; ++da)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Pose p{space.x.clamp(from.x + dx), space.y.clamp(from.y + dy),
                                 space.angle.clamp(from.angle + da)};
                    if (p == from)
                        continue;
                    const double c = cost(slot, p, anchors, false);
                    if (c < nextCost) {
                        nextCost = c;
                        next = p;
                    }
                }
        if (next == from)
            break;
        from = next;
        best = nextCost;
    }
    return from;
}

Pose Fitter::coarseToFine(int slot, const SearchSpace& space, const std::vector<int>& anchors)
{
    struct Scored {
        double cost;
        Pose pose;
    };
    std::vector<Scored> grid;
    for (int a = space.angle.lo; a <= space.angle.hi; a += kCoarseStep) {
        for (int y = space.y.lo; y <= space.y.hi; y += kCoarseStep)
            for (int x = space.x.lo; x <= space.x.hi; x += kCoarseStep) {
                const Pose p{x, y, a};
                grid.push_back({cost(slot, p, anchors, true), p});
            }
        views_.forget(slot);
    }
    std::sort(grid.begin(), grid.end(),
              [](const Scored& l, const Scored& r) { return l.cost < r.cost; });
    // The few best coarse minima that lie apart from each other.
    std::vector<Pose> seeds;
    for (const Scored& s : grid) {
        if (int(seeds.size()) == kCandidates)
            break;
        const bool apart = std::all_of(seeds.begin(), seeds.end(), [&](const Pose& q) {
            return std::abs(q.x - s.pose.x) > 2 * kCoarseStep ||
                std::abs(q.y - s.pose.y) > 2 * kCoarseStep ||
                std::abs(q.angle - s.pose.angle) > kCoarseStep;
        });
        if (apart)
            seeds.push_back(s.pose);
    }
    Pose best = pose(slot);
    double bestCost = std::numeric_limits<double>::max();
    for (const Pose& seed : seeds) {
        const Pose p = climb(slot, seed, space, anchors);
        const double c = cost(slot, p, anchors, false);
        if (c < bestCost) {
            bestCost = c;
            best = p;
        }
    }
    return best;
}

Pose Fitter::exhaustive(int slot, const SearchSpace& space, const std::vector<int>& anchors)
{
    Pose best = pose(slot);
    double bestCost = std::numeric_limits<double>::max();
    for (int a = space.angle.lo; a <= space.angle.hi; ++a) {
        for (int y = space.y.lo; y <= space.y.hi; ++y)
            for (int x = space.x.lo; x <= space.x.hi; ++x) {
                const Pose p{x, y, a};
                const double c = cost(slot, p, anchors, false);
                if (c < bestCost) {
                    bestCost = c;
                    best = p;
                }
            }
        views_.forget(slot);
    }
    return best;
}

std::vector<int> Fitter::anchorsOf(int slot) const
{
    std::vector<int> anchors;
    for (int other : partners_[slot])
        if (fitted_[other])
            anchors.push_back(other);
    return anchors;
}

PairFit Fitter::measure(int a, int b)
{
    PairFit pair;
    pair.first = a;
    pair.second = b;
    auto meanDifference = [&](const CompositionSettings& s, int* count) {
        const Placed pa = placed(a, s);
        const Placed pb = placed(b, s);
        Sums sums;
        accumulate(pa, pb, 1, false, &sums);
        *count = int(sums.count);
        return sums.count ? double(sums.difference) / (3.0 * double(sums.count)) : -1.0;
    };
    int ignored = 0;
    pair.before = meanDifference(start_, &ignored);
    pair.after = meanDifference(current_, &pair.overlapPixels);
    return pair;
}

void Fitter::findPairs()
{
    for (int a = 0; a < kSlotCount; ++a)
        for (int b = a + 1; b < kSlotCount; ++b) {
            const OverlapTexture t = overlapTexture(placed(a, start_), placed(b, start_));
            startOverlap_[a][b] = startOverlap_[b][a] = t.count;
            // Slots next to each other round the scene always form a pair;
            // others only where they share enough ground.
            const bool ring = b == a + 1 || (a == 0 && b == kSlotCount - 1);
            if (!ring && t.count < options_.minOverlapPixels)
                continue;
            PairFit pair;
            pair.first = a;
            pair.second = b;
            if (t.count < options_.minOverlapPixels) {
                pair.problem = "too little overlap (" + std::to_string(t.count) + " pixels)";
            } else if (t.spreadA < options_.minTexture || t.spreadB < options_.minTexture) {
                const char flat =
                    t.spreadA < t.spreadB ? kSlotLayouts[a].letter : kSlotLayouts[b].letter;
                pair.problem = std::string("too little texture in slot ") + flat;
            } else {
                partners_[a].push_back(b);
                partners_[b].push_back(a);
            }
            pairs_.push_back(pair);
        }
}

void Fitter::run(PlacementFitResult* result)
{
    findPairs();
    fitted_[options_.referenceSlot] = true;
    std::vector<int> order;
    for (;;) {
        // Next: the slot sharing the most ground with the slots placed so far.
        int next = -1;
        long long most = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (fitted_[slot])
                continue;
            long long shared = 0;
            for (int other : anchorsOf(slot))
                shared += startOverlap_[slot][other];
            if (shared > most) {
                most = shared;
                next = slot;
            }
        }
        if (next < 0)
            break;
        const SearchSpace s = space(next);
        const std::vector<int> anchors = anchorsOf(next);
        known_.clear();
        const Pose p = options_.search == FitSearch::Exhaustive ? exhaustive(next, s, anchors)
                                                                : coarseToFine(next, s, anchors);
        current_.x[next] = p.x;
        current_.y[next] = p.y;
        current_.angle[next] = p.angle;
        fitted_[next] = true;
        order.push_back(next);
        views_.forget(next);
    }
    // Slots placed early saw only some of their partners: settle each
    // against all of them until nothing moves.
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (int slot : order) {
            const Pose before = pose(slot);
            known_.clear();
            const Pose p = climb(slot, before, space(slot), anchorsOf(slot));
            if (p == before)
                continue;
            current_.x[slot] = p.x;
            current_.y[slot] = p.y;
            current_.angle[slot] = p.angle;
            moved = true;
        }
        if (!moved)
            break;
    }

    result->settings = current_;
    result->slotFitted = fitted_;
    result->pairs.clear();
    for (const PairFit& found : pairs_) {
        PairFit pair = measure(found.first, found.second);
        pair.problem = found.problem;
        pair.fitted = found.problem.empty() && fitted_[pair.first] && fitted_[pair.second];
        if (found.problem.empty() && !pair.fitted)
            pair.problem = "no fitted pair links it to the reference";
        result->pairs.push_back(pair);
    }
}

std::string checkStart(const CompositionSettings& start, const PlacementFitOptions& options)
{
    if (options.referenceSlot < 0 || options.referenceSlot >= kSlotCount)
        return "reference slot " + std::to_string(options.referenceSlot) + " is not 0..7";
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int indices[3] = {angleIndex(slot), xIndex(slot), yIndex(slot)};
        const int values[3] = {start.angle[slot], start.x[slot], start.y[slot]};
        for (int k = 0; k < 3; ++k) {
            const int i = indices[k];
            if (i < 0)
                continue;
            if (values[k] < options.min[std::size_t(i)] || values[k] > options.max[std::size_t(i)])
                return std::string(kComposerParameters[std::size_t(i)].name) + " " +
                    std::to_string(values[k]) + " is outside " +
                    std::to_string(options.min[std::size_t(i)]) + ".." +
                    std::to_string(options.max[std::size_t(i)]);
        }
    }
    return checkPlacement(start);
}

} // namespace

PlacementFitOptions::PlacementFitOptions()
{
    adjustable.fill(true);
    for (int i = 0; i < kIntegerParameterCount; ++i) {
        min[std::size_t(i)] = kComposerParameters[std::size_t(i)].min;
        max[std::size_t(i)] = kComposerParameters[std::size_t(i)].max;
    }
}

bool fitPlacement(const Frames& frames, const CompositionSettings& start,
                  const PlacementFitOptions& options, PlacementFitResult* result,
                  std::string* error)
{
    std::string problem = checkFrames(frames);
    if (problem.empty())
        problem = checkStart(start, options);
    if (!problem.empty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Nested in a parallel region, OpenCV keeps its warps on this thread.
    cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) {
        Fitter fitter(frames, start, options);
        fitter.run(result);
    });
    return true;
}

std::string pairName(const PairFit& pair)
{
    return std::string(1, kSlotLayouts[std::size_t(pair.first)].letter) + "-" +
        kSlotLayouts[std::size_t(pair.second)].letter;
}

std::string placementFitReport(const PlacementFitResult& result)
{
    std::string text;
    char line[160];
    for (const PairFit& pair : result.pairs) {
        if (pair.fitted) {
            std::snprintf(line, sizeof line, "%s fitted: overlap %d px, difference %.1f -> %.1f\n",
                          pairName(pair).c_str(), pair.overlapPixels, pair.before, pair.after);
        } else {
            std::snprintf(line, sizeof line, "%s not fitted: %s\n", pairName(pair).c_str(),
                          pair.problem.c_str());
        }
        text += line;
    }
    return text;
}

} // namespace skyplan
