#include "CompositionPlan.h"

#include <algorithm>
#include <cstring>

#include "BilinearSampling.h"
#include "GroundPlaneGeometry.h"

namespace skyplan {

namespace {

constexpr std::size_t kWarpedPixels = std::size_t(kFrameWidth) * kFrameHeight;
// At most every other pixel of a warped row starts a run.
constexpr std::size_t kMaxWarpRuns = std::size_t(kSlotCount) * kFrameHeight * (kFrameWidth / 2 + 1);
// Warp runs are handed out in groups of about this many pixels.
constexpr int kWarpGroupPixels = 1024;

// One slot's part of an output row: output columns [first, last), and the
// slot's map index of output column 0 (negative indexes cancel once the
// column is added).
struct RowSpan {
    int first = 0;
    int last = 0;
    std::ptrdiff_t indexOfColumn0 = 0;
    const std::uint8_t* black = nullptr;

    bool covers(int column) const { return column >= first && column < last; }
    std::uint32_t index(int column) const { return std::uint32_t(indexOfColumn0 + column); }
    bool isBlack(int column) const { return black[indexOfColumn0 + column] != 0; }
};

} // namespace

CompositionPlan::CompositionPlan()
{
    runs_.reserve(std::size_t(kCompositeWidth) * kCompositeHeight);
    warpRuns_.reserve(kMaxWarpRuns);
    warpGroupStart_.reserve(kMaxWarpRuns + 1);
    for (auto& taps : taps_)
        taps.assign(kWarpedPixels, 0);
}

void CompositionPlan::build(const std::array<PlanSlot, kSlotCount>& slots)
{
    runs_.clear();
    for (int r = 0; r < kCompositeHeight; ++r) {
        rowStart_[std::size_t(r)] = std::uint32_t(runs_.size());
        std::array<RowSpan, kSlotCount> spans;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const PlanSlot& s = slots[std::size_t(slot)];
            const int turnedRow = r - s.top;
            if (!s.shown || turnedRow < s.firstRow || turnedRow >= s.lastRow)
                continue;
            spans[std::size_t(slot)] = {s.firstColumn + s.left, s.lastColumn + s.left,
                                        std::ptrdiff_t(turnedRow) * s.width - s.left, s.black};
        }
        const std::size_t rowFirstRun = runs_.size();
        for (int c = 0; c < kCompositeWidth; ++c) {
            int owner = -1;
            for (int slot : kLayer1Slots)
                if (spans[std::size_t(slot)].covers(c))
                    owner = slot;
            int primary = -1;
            if (owner >= 0 && !spans[std::size_t(owner)].isBlack(c)) {
                primary = owner;
            } else {
                for (int slot : kLayer2Slots) {
                    const RowSpan& span = spans[std::size_t(slot)];
                    if (span.covers(c) && !span.isBlack(c)) {
                        primary = slot;
                        break;
                    }
                }
            }
            const std::uint8_t slot = primary < 0 ? kNoSlot : std::uint8_t(primary);
            const std::uint32_t index = primary < 0 ? 0 : spans[std::size_t(primary)].index(c);
            if (runs_.size() > rowFirstRun) {
                OutputRun& last = runs_.back();
                if (last.slot == slot && (slot == kNoSlot || last.mapIndex + last.count == index)) {
                    ++last.count;
                    continue;
                }
            }
            runs_.push_back({std::uint16_t(c), 1, slot, index});
        }
    }
    rowStart_[kCompositeHeight] = std::uint32_t(runs_.size());
    collectTaps(slots);
}

void CompositionPlan::collectTaps(const std::array<PlanSlot, kSlotCount>& slots)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slots[std::size_t(slot)].throughWarped)
            std::memset(taps_[std::size_t(slot)].data(), 0, kWarpedPixels);
    for (const OutputRun& run : runs_) {
        if (run.slot == kNoSlot || !slots[run.slot].throughWarped)
            continue;
        const SampleMap& map = *slots[run.slot].throughWarped;
        std::uint8_t* taps = taps_[run.slot].data();
        for (std::uint32_t i = run.mapIndex; i < run.mapIndex + run.count; ++i) {
            const int sx = map.xy[2 * i], sy = map.xy[2 * i + 1];
            for (int y = std::max(sy, 0); y <= std::min(sy + 1, kFrameHeight - 1); ++y)
                for (int x = std::max(sx, 0); x <= std::min(sx + 1, kFrameWidth - 1); ++x)
                    taps[std::size_t(y) * kFrameWidth + std::size_t(x)] = 1;
        }
    }
    warpRuns_.clear();
    warpGroupStart_.clear();
    warpGroupStart_.push_back(0);
    int groupPixels = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!slots[std::size_t(slot)].throughWarped)
            continue;
        const std::uint8_t* taps = taps_[std::size_t(slot)].data();
        for (int y = 0; y < kFrameHeight; ++y) {
            const std::uint8_t* row = taps + std::size_t(y) * kFrameWidth;
            for (int x = 0; x < kFrameWidth;) {
                if (!row[x]) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < kFrameWidth && row[end])
                    ++end;
                warpRuns_.push_back({std::uint8_t(slot), std::uint16_t(y), std::uint16_t(x),
                                     std::uint16_t(end - x)});
                groupPixels += end - x;
                if (groupPixels >= kWarpGroupPixels) {
                    warpGroupStart_.push_back(std::uint32_t(warpRuns_.size()));
                    groupPixels = 0;
                }
                x = end;
            }
        }
    }
    if (warpGroupStart_.back() != warpRuns_.size())
        warpGroupStart_.push_back(std::uint32_t(warpRuns_.size()));
}

} // namespace skyplan
