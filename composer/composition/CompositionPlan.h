// Which slot each output pixel is sampled from, found once per configuration.
//
// A pixel of the composite shows the first non-empty value among its
// candidates: the last layer-1 slot covering it, then the layer-2 slots
// covering it in the order H, B, F, D; background when all are empty. Where a
// candidate's sample is black whatever the frames hold (it reads only outside
// its source), it can be passed over, so the geometry alone fixes the one
// candidate most pixels need: their primary. The plan lists each output row
// as runs of pixels with the same primary (or none: background), and, for
// slots sampled through a warped image, the ground-plane pixels those runs
// read. Plain C++, free of middleware.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Composition.h"

namespace skyplan {

struct SampleMap;

// One slot as the plan sees it.
struct PlanSlot {
    bool shown = false; // displayed, and partly inside the output window
    int left = 0; // output column and row of the slot's turned pixel (0, 0)
    int top = 0;
    int width = 0; // turned width
    int firstColumn = 0; // visible part, in turned columns and rows, [first, last)
    int lastColumn = 0;
    int firstRow = 0;
    int lastRow = 0;
    // Per turned pixel (row * width + column): nonzero when its sample is black
    // whatever the frames hold.
    const std::uint8_t* black = nullptr;
    // Set for slots sampled through their warped ground-plane image: the map
    // from that image, whose taps the plan collects.
    const SampleMap* throughWarped = nullptr;
};

constexpr std::uint8_t kNoSlot = 0xff; // a run of background

struct OutputRun {
    std::uint16_t column; // first output column
    std::uint16_t count;
    std::uint8_t slot; // primary slot, or kNoSlot
    std::uint32_t mapIndex; // slot's map entry of the first pixel
};

// Ground-plane pixels [column, column + count) of one row of a slot's warped image.
struct WarpRun {
    std::uint8_t slot;
    std::uint16_t row;
    std::uint16_t column;
    std::uint16_t count;
};

class CompositionPlan {
public:
    // Reserves room for the largest plan, so that building one allocates nothing.
    CompositionPlan();

    void build(const std::array<PlanSlot, kSlotCount>& slots);

    // The runs of output row r, left to right, covering the whole row.
    const OutputRun* rowBegin(int r) const { return runs_.data() + rowStart_[std::size_t(r)]; }
    const OutputRun* rowEnd(int r) const { return runs_.data() + rowStart_[std::size_t(r) + 1]; }

    // Warp runs in groups of about the same number of pixels, to share among threads.
    int warpGroupCount() const { return int(warpGroupStart_.size()) - 1; }
    const WarpRun* warpGroupBegin(int g) const
    {
        return warpRuns_.data() + warpGroupStart_[std::size_t(g)];
    }
    const WarpRun* warpGroupEnd(int g) const
    {
        return warpRuns_.data() + warpGroupStart_[std::size_t(g) + 1];
    }

private:
    void collectTaps(const std::array<PlanSlot, kSlotCount>& slots);

    std::vector<OutputRun> runs_;
    std::array<std::uint32_t, kCompositeHeight + 1> rowStart_{};
    std::vector<WarpRun> warpRuns_;
    std::vector<std::uint32_t> warpGroupStart_;
    // Per slot and ground-plane pixel: whether a primary sample reads it.
    std::array<std::vector<std::uint8_t>, kSlotCount> taps_;
};

} // namespace skyplan
