// The fast composition. The configuration fixes, for every output pixel, the
// one slot it is sampled from unless that sample turns out empty (see
// CompositionPlan). Each composite is then two passes that spread over the
// worker threads:
//   1. ground-plane warp of just the pixels that the slots sampled through a
//      warped image (B, D, F, H, and E off quarter turns) read;
//   2. per output row: each run sampled from its slot in one go, background
//      where no slot can show; then the rare pixels whose sample came out
//      empty get the candidates after their primary, one after the other, as
//      the canvas rules place them.
// Slots whose turn moves whole pixels (A, C, G, and quarter turns) are sampled
// straight from their frames through one combined map. The sampling maps, the
// plan and what is derived from them are all that is kept between calls; the
// warped images are scratch, and each call reads only pixels it has written.
#include <algorithm>
#include <atomic>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "BilinearSampling.h"
#include "CompositionInput.h"
#include "CompositionPlan.h"
#include "EmptyPixels.h"
#include "GroundPlaneGeometry.h"
#include "LineTrace.h"
#include "WorkerPool.h"

namespace skyplan {

namespace {

constexpr std::size_t kFrameStride = std::size_t(kFrameWidth) * 3;
constexpr std::size_t kFramePixels = std::size_t(kFrameWidth) * kFrameHeight;
constexpr std::size_t kOutStride = std::size_t(kCompositeWidth) * 3;
constexpr int kOutBandRows = 5;
constexpr int kOutBands = (kCompositeHeight + kOutBandRows - 1) / kOutBandRows;
constexpr int kOutGroups = emptyGroupCount(kCompositeWidth);
constexpr std::uint32_t kBackgroundPixel = kBackground * 0x010101u;
constexpr int kWarpBandRows = 8;
constexpr int kWarpBands = (kFrameHeight + kWarpBandRows - 1) / kWarpBandRows;
// Pixels placed after their primary in one composite beyond which the next
// one warps whole images: about what a whole warp of the four layer-2 slots
// costs in the four ground-plane samples each such placement makes otherwise.
constexpr int kWarpWholeAbove = 20000;

static_assert(kFrameWidth == kPackedWidth && kFrameHeight == kPackedHeight,
              "packed maps are made for camera frames");

const cv::Rect kWindow(kWindowLeft, kWindowTop, kCompositeWidth, kCompositeHeight);

int hardwareThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

bool isEmptyValue(std::uint32_t v)
{
    return v == 0 || v == kBackgroundPixel;
}

bool sameSettings(const CompositionSettings& a, const CompositionSettings& b)
{
    return a.angle == b.angle && a.x == b.x && a.y == b.y && a.display == b.display;
}

} // namespace

struct FastComposition::State {
    explicit State(int threads)
        : pool(threads)
    {
        cv::Matx33d ground;
        groundPlaneMatrix().copyTo(ground);
        buildPerspectiveMap(ground, {kFrameWidth, kFrameHeight}, &groundMap);
        findOutside(groundMap, &groundBlack);
        // A and the quarter turns only move whole ground-plane pixels: they are
        // sampled straight from their frames.
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const cv::Size turned(kSlotLayouts[slot].width, kSlotLayouts[slot].height);
            switch (kSlotLayouts[slot].turn) {
            case SlotTurn::Unchanged:
                direct[slot] = groundMap;
                break;
            case SlotTurn::QuarterClockwise: // turned (r, c) = warped (239 - c, r)
                buildPickedMap(
                    groundMap, turned,
                    [](std::size_t i) {
                        const int r = int(i) / kFrameHeight, c = int(i) % kFrameHeight;
                        return (kFrameHeight - 1 - c) * kFrameWidth + r;
                    },
                    &direct[slot]);
                break;
            case SlotTurn::QuarterCounterClockwise: // turned (r, c) = warped (c, 319 - r)
                buildPickedMap(
                    groundMap, turned,
                    [](std::size_t i) {
                        const int r = int(i) / kFrameHeight, c = int(i) % kFrameHeight;
                        return c * kFrameWidth + (kFrameWidth - 1 - r);
                    },
                    &direct[slot]);
                break;
            case SlotTurn::Rotated: // depends on the angle, see updateRotation
                continue;
            }
            hasDirect[slot] = true;
            findOutside(direct[slot], &black[slot]);
        }
        for (int slot = 0; slot < kSlotCount; ++slot)
            warped[slot].assign(kFrameStride * kFrameHeight, 0);
    }

    WorkerPool pool;
    SampleMap groundMap;
    std::vector<std::uint8_t> groundBlack; // per warped pixel: black whatever the frame
    std::array<SampleMap, kSlotCount> rotation;
    std::array<bool, kSlotCount> rotationBuilt{};
    std::array<int, kSlotCount> rotationAngle{};
    // Per slot, when its turn moves whole pixels (A, C, G, and rotations by
    // quarter turns): the ground-plane warp and the turn in one map from the
    // frame, so the slot needs no warped image.
    std::array<SampleMap, kSlotCount> direct;
    std::array<bool, kSlotCount> hasDirect{};
    // Per slot and turned pixel: its sample is black whatever the frame.
    std::array<std::vector<std::uint8_t>, kSlotCount> black;
    std::array<std::vector<std::uint8_t>, kSlotCount> warped;
    // Whether this composite warps the whole image of every slot sampled
    // through one, which makes the samples of pixels placed after their
    // primary single lookups. Chosen when the previous composite placed many
    // such pixels (dark or covered cameras): its output is the same either way.
    bool warpWhole = false;
    std::atomic<int> placedAfterPrimary{0}; // in this composite so far
    std::array<int, kSlotCount * kFrameHeight / kWarpBandRows> wholeWarpItems{};
    int wholeWarpItemCount = 0;
    std::array<PlanSlot, kSlotCount> planSlots;
    CompositionPlan plan;
    bool planned = false;
    CompositionSettings plannedFor;

    // Per composite.
    const Frames* frames = nullptr;
    std::uint8_t* out = nullptr;
    // Records the lines of a traced composite; the passes look at it only in
    // their traced instances (Traced = true), one thread at a time.
    LineTrace* trace = nullptr;

    // Per entry of a map from a frame: its sample reads only outside the frame.
    static void findOutside(const SampleMap& map, std::vector<std::uint8_t>* black)
    {
        black->resize(map.packed.size());
        for (std::size_t i = 0; i < map.packed.size(); ++i)
            (*black)[i] = (map.packed[i] & kPackedOutside) != 0;
    }

    // Through the warped image a sample is black when its four taps are: off
    // the image, or on warped pixels that are black themselves.
    void findWarpedBlack(int slot)
    {
        const SampleMap& turn = rotation[slot];
        black[slot].resize(turn.packed.size());
        auto blackTap = [&](int x, int y) {
            return x < 0 || y < 0 || x >= kFrameWidth || y >= kFrameHeight ||
                groundBlack[std::size_t(y) * kFrameWidth + std::size_t(x)];
        };
        for (std::size_t i = 0; i < turn.packed.size(); ++i) {
            const int sx = turn.xy[2 * i], sy = turn.xy[2 * i + 1];
            black[slot][i] = (turn.packed[i] & kPackedOutside) != 0 ||
                (blackTap(sx, sy) && blackTap(sx + 1, sy) && blackTap(sx, sy + 1) &&
                 blackTap(sx + 1, sy + 1));
        }
    }

    void updateRotation(int slot, int angle)
    {
        if (rotationBuilt[slot] && rotationAngle[slot] == angle)
            return;
        const cv::Point2f centre(kFrameWidth * 0.5f, kFrameHeight * 0.5f);
        const cv::Matx23d m = cv::getRotationMatrix2D(centre, angle, 1.0);
        buildAffineMap(m, {kFrameWidth, kFrameHeight}, &rotation[slot]);
        const SampleMap& turn = rotation[slot];
        hasDirect[slot] = movesWholePixels(turn);
        if (hasDirect[slot]) {
            buildPickedMap(
                groundMap, {kFrameWidth, kFrameHeight},
                [&](std::size_t i) { return movedPixel(turn, i); }, &direct[slot]);
            findOutside(direct[slot], &black[slot]);
        } else {
            findWarpedBlack(slot);
        }
        rotationAngle[slot] = angle;
        rotationBuilt[slot] = true;
    }

    void updatePlan(const CompositionSettings& settings)
    {
        if (planned && sameSettings(settings, plannedFor))
            return;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const SlotLayout& layout = kSlotLayouts[slot];
            const cv::Rect placed(settings.x[slot], settings.y[slot], layout.width, layout.height);
            const cv::Rect shown = settings.display[slot] ? (placed & kWindow) : cv::Rect();
            PlanSlot& p = planSlots[slot];
            p = PlanSlot();
            if (shown.empty())
                continue;
            if (layout.turn == SlotTurn::Rotated)
                updateRotation(slot, settings.angle[slot]);
            const cv::Rect visible = shown - placed.tl();
            p.shown = true;
            p.left = settings.x[slot] - kWindowLeft;
            p.top = settings.y[slot] - kWindowTop;
            p.width = layout.width;
            p.firstColumn = visible.x;
            p.lastColumn = visible.br().x;
            p.firstRow = visible.y;
            p.lastRow = visible.br().y;
            p.black = black[slot].data();
            p.throughWarped = hasDirect[slot] ? nullptr : &rotation[slot];
        }
        plan.build(planSlots);
        plannedFor = settings;
        planned = true;
    }

    SourceImage frame(int slot) const
    {
        return {(*frames)[slot].pixels, kFrameWidth, kFrameHeight, kFrameStride};
    }
    SourceImage warpedImage(int slot) const
    {
        return {warped[slot].data(), kFrameWidth, kFrameHeight, kFrameStride};
    }

    template <bool Traced>
    void warpWholeItem(int item)
    {
        const int slot = wholeWarpItems[item] / kWarpBands,
                  band = wholeWarpItems[item] % kWarpBands;
        const cv::Rect rows(0, band * kWarpBandRows, kFrameWidth,
                            std::min(kWarpBandRows, kFrameHeight - band * kWarpBandRows));
        warpRect(frame(slot), groundMap, rows, warped[slot].data(), kFrameStride);
        if constexpr (Traced) {
            for (int y = rows.y; y < rows.y + rows.height; ++y) {
                traceSampleRow(*trace, TracedData::Frames, frame(slot), groundMap,
                               std::size_t(y) * kFrameWidth, kFrameWidth);
                trace->touch(TracedData::Scratch,
                             warped[slot].data() + std::size_t(y) * kFrameStride, kFrameStride);
            }
        }
    }

    void planWholeWarp()
    {
        wholeWarpItemCount = 0;
        for (int slot = 0; slot < kSlotCount; ++slot)
            if (planSlots[slot].throughWarped)
                for (int band = 0; band < kWarpBands; ++band)
                    wholeWarpItems[wholeWarpItemCount++] = slot * kWarpBands + band;
    }

    template <bool Traced>
    void warpGroup(int group)
    {
        for (const WarpRun* w = plan.warpGroupBegin(group); w != plan.warpGroupEnd(group); ++w) {
            const std::size_t first = std::size_t(w->row) * kFrameWidth + w->column;
            sampleRow(frame(w->slot), groundMap, first, w->count,
                      warped[w->slot].data() + first * 3);
            if constexpr (Traced) {
                trace->touch(TracedData::Tables, w, sizeof *w);
                traceSampleRow(*trace, TracedData::Frames, frame(w->slot), groundMap, first,
                               w->count);
                trace->touch(TracedData::Scratch, warped[w->slot].data() + first * 3,
                             std::size_t(w->count) * 3);
            }
        }
    }

    // The slot's sample at map index, whatever the slot's kind. Through the
    // warped image it is read there after a whole warp; otherwise its four
    // taps are warped here, as pass 1 warped only what primary samples read.
    template <bool Traced>
    std::uint32_t sampleSlot(int slot, std::size_t index) const
    {
        if constexpr (Traced)
            traceSlot(slot, index);
        if (hasDirect[slot])
            return samplePackedValue(frame(slot), direct[slot], index);
        const SampleMap& turn = rotation[slot];
        if (warpWhole)
            return samplePackedValue(warpedImage(slot), turn, index);
        if (turn.packed[index] & kPackedOutside)
            return 0;
        const int sx = turn.xy[2 * index], sy = turn.xy[2 * index + 1];
        std::uint32_t taps[4];
        for (int k = 0; k < 4; ++k) {
            const int x = sx + (k & 1), y = sy + (k >> 1);
            const bool inside = x >= 0 && y >= 0 && x < kFrameWidth && y < kFrameHeight;
            taps[k] = inside ? samplePackedValue(frame(slot), groundMap,
                                                 std::size_t(y) * kFrameWidth + std::size_t(x))
                             : 0;
        }
        return blendTaps(taps, turn.table[index]);
    }

    // What sampleSlot(slot, index) reads.
    void traceSlot(int slot, std::size_t index) const
    {
        if (hasDirect[slot])
            return traceSample(*trace, TracedData::Frames, frame(slot), direct[slot], index);
        const SampleMap& turn = rotation[slot];
        if (warpWhole)
            return traceSample(*trace, TracedData::Scratch, warpedImage(slot), turn, index);
        trace->touch(TracedData::Tables, &turn.packed[index], sizeof(std::uint32_t));
        if (turn.packed[index] & kPackedOutside)
            return;
        trace->touch(TracedData::Tables, &turn.xy[2 * index], 2 * sizeof(std::int16_t));
        trace->touch(TracedData::Tables, &turn.table[index], sizeof(std::uint16_t));
        const int sx = turn.xy[2 * index], sy = turn.xy[2 * index + 1];
        for (int k = 0; k < 4; ++k) {
            const int x = sx + (k & 1), y = sy + (k >> 1);
            if (x >= 0 && y >= 0 && x < kFrameWidth && y < kFrameHeight)
                traceSample(*trace, TracedData::Frames, frame(slot), groundMap,
                            std::size_t(y) * kFrameWidth + std::size_t(x));
        }
    }

    // The layer-2 slots covering one output row: turned-pixel index of each
    // output column, and the output columns [first, last) they cover.
    struct Layer2Row {
        std::array<int, 4> first{}, last{};
        std::array<std::ptrdiff_t, 4> indexOfColumn0{};
    };

    Layer2Row layer2Row(int outRow) const
    {
        Layer2Row row;
        for (int k = 0; k < 4; ++k) {
            const PlanSlot& p = planSlots[kLayer2Slots[k]];
            const int r = outRow - p.top;
            if (!p.shown || r < p.firstRow || r >= p.lastRow)
                continue; // covers nothing: first == last
            row.first[k] = p.firstColumn + p.left;
            row.last[k] = p.lastColumn + p.left;
            row.indexOfColumn0[k] = std::ptrdiff_t(r) * p.width - p.left;
        }
        return row;
    }

    // An output pixel whose primary sample came out empty, as the canvas rules
    // place it: every candidate before its primary is black whatever the
    // frames, so it shows the first non-empty sample of the layer-2 slots
    // after the primary in the order H, B, F, D, else background.
    template <bool Traced>
    void placeAfterPrimary(const Layer2Row& row, int primary, int column, std::uint8_t* d) const
    {
        const auto k0 = std::find(kLayer2Slots.begin(), kLayer2Slots.end(), primary);
        for (int k = k0 == kLayer2Slots.end() ? 0 : int(k0 - kLayer2Slots.begin()) + 1; k < 4;
             ++k) {
            if (column < row.first[k] || column >= row.last[k])
                continue;
            const int slot = kLayer2Slots[k];
            const std::size_t index = std::size_t(row.indexOfColumn0[k] + column);
            if constexpr (Traced)
                trace->touch(TracedData::Tables, &black[slot][index], 1);
            if (black[slot][index])
                continue;
            const std::uint32_t value = sampleSlot<Traced>(slot, index);
            if (!isEmptyValue(value)) {
                storePixel(d, value);
                return;
            }
        }
        std::memset(d, kBackground, 3);
    }

    // One output row; returns how many of its pixels were placed after their primary.
    template <bool Traced>
    int placeRow(int outRow)
    {
        std::uint8_t* row = out + std::size_t(outRow) * kOutStride;
        const OutputRun* begin = plan.rowBegin(outRow);
        const OutputRun* end = plan.rowEnd(outRow);
        for (const OutputRun* run = begin; run != end; ++run) {
            std::uint8_t* d = row + std::size_t(run->column) * 3;
            if constexpr (Traced)
                traceRun(*run, d);
            if (run->slot == kNoSlot) {
                std::memset(d, kBackground, std::size_t(run->count) * 3);
            } else if (hasDirect[run->slot]) {
                sampleRow(frame(run->slot), direct[run->slot], run->mapIndex, run->count, d);
            } else {
                sampleRow(warpedImage(run->slot), rotation[run->slot], run->mapIndex, run->count,
                          d);
            }
        }
        std::array<std::uint64_t, kOutGroups> empty;
        scanEmptyPixels(row, kCompositeWidth, empty.data());
        int afterPrimary = 0;
        Layer2Row layer2;
        for (const OutputRun* run = begin; run != end; ++run) {
            if (run->slot == kNoSlot)
                continue;
            forEachEmptyPixel(empty.data(), run->column, run->column + run->count, [&](int column) {
                if (afterPrimary++ == 0)
                    layer2 = layer2Row(outRow);
                placeAfterPrimary<Traced>(layer2, run->slot, column, row + std::size_t(column) * 3);
            });
        }
        return afterPrimary;
    }

    // What placeRow reads and writes for one run in one go.
    void traceRun(const OutputRun& run, std::uint8_t* d) const
    {
        trace->touch(TracedData::Tables, &run, sizeof run);
        trace->touch(TracedData::Output, d, std::size_t(run.count) * 3);
        if (run.slot == kNoSlot)
            return;
        if (hasDirect[run.slot])
            traceSampleRow(*trace, TracedData::Frames, frame(run.slot), direct[run.slot],
                           run.mapIndex, run.count);
        else
            traceSampleRow(*trace, TracedData::Scratch, warpedImage(run.slot), rotation[run.slot],
                           run.mapIndex, run.count);
    }

    template <bool Traced>
    void placeBand(int band)
    {
        const int firstRow = band * kOutBandRows;
        const int lastRow = std::min(kCompositeHeight, firstRow + kOutBandRows);
        int afterPrimary = 0;
        for (int outRow = firstRow; outRow < lastRow; ++outRow)
            afterPrimary += placeRow<Traced>(outRow);
        if (afterPrimary)
            placedAfterPrimary.fetch_add(afterPrimary, std::memory_order_relaxed);
    }

    template <bool Traced>
    void compose(const CompositionSettings& settings)
    {
        updatePlan(settings);
        warpWhole = placedAfterPrimary.exchange(0, std::memory_order_relaxed) > kWarpWholeAbove;
        if (warpWhole) {
            planWholeWarp();
            pool.run(
                wholeWarpItemCount,
                [](void* c, int i) { static_cast<State*>(c)->warpWholeItem<Traced>(i); }, this);
        } else {
            pool.run(
                plan.warpGroupCount(),
                [](void* c, int i) { static_cast<State*>(c)->warpGroup<Traced>(i); }, this);
        }
        pool.run(
            kOutBands, [](void* c, int i) { static_cast<State*>(c)->placeBand<Traced>(i); }, this);
        pool.rest();
    }
};

int defaultCompositionThreads()
{
    return 1;
}

FastComposition::FastComposition(int threads)
    : state_(std::make_unique<State>(threads > 0 ? threads : hardwareThreads()))
{ }

FastComposition::~FastComposition() = default;

double FastComposition::workerCpuSeconds() const
{
    return state_->pool.workerCpuSeconds();
}

void FastComposition::prepare(const CompositionSettings& settings)
{
    if (checkPlacement(settings).empty())
        state_->updatePlan(settings);
}

bool FastComposition::compose(const Frames& frames, const CompositionSettings& settings,
                              unsigned char* out, std::string* error)
{
    const std::string problem = checkInput(frames, settings);
    if (!problem.empty()) {
        if (error)
            *error = problem;
        return false;
    }
    State& s = *state_;
    s.frames = &frames;
    s.out = out;
    s.compose<false>(settings);
    return true;
}

bool FastComposition::composeTraced(const Frames& frames, const CompositionSettings& settings,
                                    unsigned char* out, LineTrace& trace, std::string* error)
{
    const std::string problem = state_->pool.threads() == 1
        ? checkInput(frames, settings)
        : "a traced composite runs on one thread";
    if (!problem.empty()) {
        if (error)
            *error = problem;
        return false;
    }
    State& s = *state_;
    s.frames = &frames;
    s.out = out;
    s.trace = &trace;
    s.compose<true>(settings);
    s.trace = nullptr;
    return true;
}

} // namespace skyplan
