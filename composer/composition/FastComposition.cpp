// The fast composition. It computes only what reaches the output window, in
// four passes that each spread over the worker threads:
//   1. ground-plane warp of the visible part of E when its rotation needs
//      interpolation (none at quarter turns);
//   2. per output row: background, then layer 1 where each slot finally owns
//      the pixels (a later slot covers an earlier one), sampled straight from
//      the frames wherever the slot's turn moves whole pixels (A, C, G, E at
//      quarter turns); then marks on the ground-plane blocks that layer-2
//      slots will sample where the row is still empty;
//   3. ground-plane warp of the marked blocks of the layer-2 slots;
//   4. per output row: layer 2 (H, B, F, D) rotated into empty pixels only,
//      then black to background.
// Every canvas rule is per pixel, so working on the output window row by row
// gives the canvas's bytes. The sampling maps depend only on the fixed
// geometry and each slot's angle; they and what is derived from them are all
// that is kept between calls. The scratch images are reused, and each call
// reads only pixels it has written itself.
#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "BilinearSampling.h"
#include "CompositionInput.h"
#include "EmptyPixels.h"
#include "GroundPlaneGeometry.h"
#include "WorkerPool.h"

namespace skyplan {

namespace {

constexpr std::size_t kFrameStride = std::size_t(kFrameWidth) * 3;
constexpr std::size_t kOutStride = std::size_t(kCompositeWidth) * 3;
constexpr int kWarpBandRows = 8;
constexpr int kOutBandRows = 5;
constexpr int kMaxWarpItems = 4 * ((kFrameHeight + kWarpBandRows - 1) / kWarpBandRows);
static_assert(kWarpBandRows % 4 == 0, "warp bands hold whole mark blocks");
constexpr int kOutBands = (kCompositeHeight + kOutBandRows - 1) / kOutBandRows;
constexpr int kOutGroups = emptyGroupCount(kCompositeWidth);
// Layer-2 ground-plane pixels are marked and warped in blocks of 4 x 4.
constexpr int kBlockShift = 2;
constexpr int kBlockSize = 1 << kBlockShift;
constexpr int kBlockColumns = kFrameWidth / kBlockSize;
constexpr int kBlockRows = kFrameHeight / kBlockSize;
static_assert(kFrameWidth % kBlockSize == 0 && kFrameHeight % kBlockSize == 0, "whole blocks");
static_assert(kBlockColumns <= 255 && kBlockRows <= 255, "block numbers fit a byte");
// Layer-2 marks are set per group of this many turned columns of a row.
constexpr int kMarkGroup = 8;
constexpr int kMarkGroups = kFrameWidth / kMarkGroup;
static_assert(kFrameWidth % kMarkGroup == 0, "whole mark groups");

// The blocks, inclusive, holding every tap that a group's samples read;
// none when first > last.
struct TapBlocks {
  std::uint8_t firstColumn = 1, firstRow = 1, lastColumn = 0, lastRow = 0;
};
static_assert(kFrameWidth == kPackedWidth && kFrameHeight == kPackedHeight,
              "packed maps are made for camera frames");

const cv::Rect kWindow(kWindowLeft, kWindowTop, kCompositeWidth, kCompositeHeight);
const cv::Rect kFrameRect(0, 0, kFrameWidth, kFrameHeight);

int hardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n);
}

// Bounding box of the source pixels that the map's samples over rect read.
cv::Rect sampledSource(const SampleMap& map, cv::Rect rect) {
  int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (int y = rect.y; y < rect.br().y; ++y) {
    const std::int16_t* xy = map.xyRow(y);
    const std::uint32_t* packed = map.packed.data() + std::size_t(y) * map.width;
    for (int x = rect.x; x < rect.br().x; ++x) {
      if ((packed[x] & kPackedOutside) != 0) continue;  // reads nothing
      minX = std::min<int>(minX, xy[2 * x]);
      maxX = std::max<int>(maxX, xy[2 * x]);
      minY = std::min<int>(minY, xy[2 * x + 1]);
      maxY = std::max<int>(maxY, xy[2 * x + 1]);
    }
  }
  if (minX > maxX) return cv::Rect();
  return cv::Rect(cv::Point(minX, minY), cv::Point(maxX + 2, maxY + 2)) & kFrameRect;
}

}  // namespace

struct FastComposition::State {
  explicit State(int threads) : pool(threads) {
    cv::Matx33d ground;
    groundPlaneMatrix().copyTo(ground);
    buildPerspectiveMap(ground, {kFrameWidth, kFrameHeight}, &groundMap);
    // A and the quarter turns only move whole ground-plane pixels: they are
    // sampled straight from their frames.
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const cv::Size turned(kSlotLayouts[slot].width, kSlotLayouts[slot].height);
      switch (kSlotLayouts[slot].turn) {
        case SlotTurn::Unchanged:
          direct[slot] = groundMap;
          break;
        case SlotTurn::QuarterClockwise:  // turned (r, c) = warped (239 - c, r)
          buildPickedMap(groundMap, turned, [](std::size_t i) {
            const int r = int(i) / kFrameHeight, c = int(i) % kFrameHeight;
            return (kFrameHeight - 1 - c) * kFrameWidth + r;
          }, &direct[slot]);
          break;
        case SlotTurn::QuarterCounterClockwise:  // turned (r, c) = warped (c, 319 - r)
          buildPickedMap(groundMap, turned, [](std::size_t i) {
            const int r = int(i) / kFrameHeight, c = int(i) % kFrameHeight;
            return c * kFrameWidth + (kFrameWidth - 1 - r);
          }, &direct[slot]);
          break;
        case SlotTurn::Rotated:  // depends on the angle, see updateRotation
          continue;
      }
      hasDirect[slot] = true;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
      warped[slot].assign(kFrameStride * kFrameHeight, 0);
    }
    clearMarks();
  }

  struct WarpItem {
    int slot;
    cv::Rect rows;
  };

  // The source area a rotated slot's visible part samples, kept for the
  // angle and visible part it was found for.
  struct SampledArea {
    bool known = false;
    int angle = 0;
    cv::Rect visible;
    cv::Rect area;
  };

  WorkerPool pool;
  SampleMap groundMap;
  std::array<SampleMap, kSlotCount> rotation;
  std::array<bool, kSlotCount> rotationBuilt{};
  std::array<int, kSlotCount> rotationAngle{};
  // Per slot, when its turn moves whole pixels (A, C, G, and rotations by
  // quarter turns): the ground-plane warp and the turn in one map from the
  // frame, so the slot needs no warped image.
  std::array<SampleMap, kSlotCount> direct;
  std::array<bool, kSlotCount> hasDirect{};
  // Per rotated slot without a direct map: the TapBlocks of every mark group
  // of every turned row, for its current angle.
  std::array<std::vector<TapBlocks>, kSlotCount> tapBlocks;
  std::array<SampledArea, kSlotCount> sampled;
  std::array<std::vector<std::uint8_t>, kSlotCount> warped;
  // Blocks of ground-plane pixels of layer-2 slots to warp in pass 3: those
  // holding this composite's stamp. Stamps cycle, so marks need no clearing
  // but once in 255 composites.
  std::array<std::array<std::atomic<std::uint8_t>, kBlockColumns * kBlockRows>, kSlotCount> marks;
  std::uint8_t stamp = 0;

  void clearMarks() {
    for (auto& slotMarks : marks)
      for (auto& m : slotMarks) m.store(0, std::memory_order_relaxed);
  }

  void nextStamp() {
    if (stamp == 255) {
      clearMarks();
      stamp = 0;
    }
    ++stamp;
  }

  // Per composite.
  const Frames* frames = nullptr;
  const CompositionSettings* settings = nullptr;
  std::uint8_t* out = nullptr;
  std::array<cv::Rect, kSlotCount> visible;  // in turned-image coordinates; empty if unused
  std::array<cv::Rect, kSlotCount> needed;   // ground-plane pixels the visible part reads
  std::array<WarpItem, kMaxWarpItems> warpItems;
  // Output pixels empty after layer 1, per row: only they can change later.
  std::array<std::array<std::uint64_t, kOutGroups>, kCompositeHeight> emptyAfterLayer1;
  int warpItemCount = 0;

  void updateRotation(int slot, int angle) {
    if (rotationBuilt[slot] && rotationAngle[slot] == angle) return;
    const cv::Point2f centre(kFrameWidth * 0.5f, kFrameHeight * 0.5f);
    const cv::Matx23d m = cv::getRotationMatrix2D(centre, angle, 1.0);
    buildAffineMap(m, {kFrameWidth, kFrameHeight}, &rotation[slot]);
    const SampleMap& turn = rotation[slot];
    hasDirect[slot] = movesWholePixels(turn);
    if (hasDirect[slot]) {
      buildPickedMap(groundMap, {kFrameWidth, kFrameHeight}, [&](std::size_t i) { return movedPixel(turn, i); },
                     &direct[slot]);
    } else {
      findTapBlocks(turn, &tapBlocks[slot]);
    }
    rotationAngle[slot] = angle;
    rotationBuilt[slot] = true;
  }

  static void findTapBlocks(const SampleMap& map, std::vector<TapBlocks>* blocks) {
    blocks->assign(std::size_t(kFrameHeight) * kMarkGroups, TapBlocks());
    for (int r = 0; r < kFrameHeight; ++r) {
      for (int g = 0; g < kMarkGroups; ++g) {
        int x0 = kFrameWidth, y0 = kFrameHeight, x1 = -1, y1 = -1;
        for (int c = g * kMarkGroup; c < (g + 1) * kMarkGroup; ++c) {
          const std::size_t i = std::size_t(r) * kFrameWidth + c;
          if (map.packed[i] & kPackedOutside) continue;  // reads nothing
          const int sx = map.xy[2 * i], sy = map.xy[2 * i + 1];
          x0 = std::min(x0, std::max(sx, 0));
          x1 = std::max(x1, std::min(sx + 1, kFrameWidth - 1));
          y0 = std::min(y0, std::max(sy, 0));
          y1 = std::max(y1, std::min(sy + 1, kFrameHeight - 1));
        }
        if (x0 > x1 || y0 > y1) continue;
        (*blocks)[std::size_t(r) * kMarkGroups + g] = {
            std::uint8_t(x0 >> kBlockShift), std::uint8_t(y0 >> kBlockShift),
            std::uint8_t(x1 >> kBlockShift), std::uint8_t(y1 >> kBlockShift)};
      }
    }
  }

  // Ground-plane pixels that a rotated slot's visible part reads.
  cv::Rect neededWarp(int slot) {
    SampledArea& s = sampled[slot];
    const cv::Rect v = visible[slot];
    if (!s.known || s.angle != rotationAngle[slot] || s.visible != v) {
      s = {true, rotationAngle[slot], v, sampledSource(rotation[slot], v)};
    }
    return s.area;
  }

  void plan() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const SlotLayout& layout = kSlotLayouts[slot];
      const cv::Rect placed(settings->x[slot], settings->y[slot], layout.width, layout.height);
      const cv::Rect shown = settings->display[slot] ? (placed & kWindow) : cv::Rect();
      visible[slot] = shown.empty() ? cv::Rect() : shown - placed.tl();
      needed[slot] = cv::Rect();
      if (visible[slot].empty()) continue;
      if (layout.turn == SlotTurn::Rotated) updateRotation(slot, settings->angle[slot]);
      if (!hasDirect[slot]) needed[slot] = neededWarp(slot);
    }
  }

  void planWarps(const std::array<int, 4>& slots, bool wholeBlocks) {
    warpItemCount = 0;
    for (int slot : slots) {
      cv::Rect need = needed[slot];
      if (wholeBlocks && !need.empty()) {
        const cv::Point tl(need.x & ~(kBlockSize - 1), need.y & ~(kBlockSize - 1));
        const cv::Point br((need.br().x + kBlockSize - 1) & ~(kBlockSize - 1),
                           (need.br().y + kBlockSize - 1) & ~(kBlockSize - 1));
        need = cv::Rect(tl, br);
      }
      for (int y = need.y; y < need.br().y; y += kWarpBandRows) {
        const int rows = std::min(kWarpBandRows, need.br().y - y);
        warpItems[warpItemCount++] = {slot, cv::Rect(need.x, y, need.width, rows)};
      }
    }
  }

  SourceImage frame(int slot) const { return {(*frames)[slot].pixels, kFrameWidth, kFrameHeight, kFrameStride}; }
  SourceImage warpedImage(int slot) const { return {warped[slot].data(), kFrameWidth, kFrameHeight, kFrameStride}; }

  void warpLayer1Item(int item) {
    const WarpItem& w = warpItems[item];
    warpRect(frame(w.slot), groundMap, w.rows, warped[w.slot].data(), kFrameStride);
  }

  // Warps the marked blocks of this band.
  void warpMarkedItem(int item) {
    const WarpItem& w = warpItems[item];
    const std::atomic<std::uint8_t>* mark = marks[w.slot].data();
    for (int by = w.rows.y >> kBlockShift; by <= (w.rows.br().y - 1) >> kBlockShift; ++by) {
      for (int bx = w.rows.x >> kBlockShift; bx <= (w.rows.br().x - 1) >> kBlockShift; ++bx) {
        if (mark[by * kBlockColumns + bx].load(std::memory_order_relaxed) != stamp) continue;
        const cv::Rect block(bx * kBlockSize, by * kBlockSize, kBlockSize, kBlockSize);
        warpRect(frame(w.slot), groundMap, block, warped[w.slot].data(), kFrameStride);
      }
    }
  }

  // The part [first, last) of canvas row cy that the slot covers, as
  // turned-image row and columns; false when it does not cover the row.
  bool span(int slot, int cy, int* row, int* first, int* last) const {
    const cv::Rect v = visible[slot];
    if (v.empty()) return false;
    *row = cy - settings->y[slot];
    if (*row < v.y || *row >= v.br().y) return false;
    *first = v.x;
    *last = v.br().x;
    return true;
  }

  std::uint8_t* outPixel(int slot, int r, int c) const {
    const int outRow = settings->y[slot] + r - kWindowTop;
    const int outCol = settings->x[slot] + c - kWindowLeft;
    return out + std::size_t(outRow) * kOutStride + std::size_t(outCol) * 3;
  }

  void placeLayer1(int slot, int r, int first, int last) {
    std::uint8_t* d = outPixel(slot, r, first);
    const std::size_t index = std::size_t(r) * kSlotLayouts[slot].width + first;
    if (hasDirect[slot]) {
      sampleRow(frame(slot), direct[slot], index, last - first, d);
    } else {
      sampleRow(warpedImage(slot), rotation[slot], index, last - first, d);
    }
  }

  struct RowSpan {
    int slot, r;
    int first, last;  // output columns
  };

  // Places the columns [first, last) of spans[k] that none of the later
  // spans k + 1 .. count - 1 covers: those would replace them anyway.
  void placeUncovered(const RowSpan* spans, int k, int later, int count, int first, int last) {
    if (first >= last) return;
    if (later == count) {
      const int shift = settings->x[spans[k].slot] - kWindowLeft;
      placeLayer1(spans[k].slot, spans[k].r, first - shift, last - shift);
      return;
    }
    const RowSpan& cover = spans[later];
    placeUncovered(spans, k, later + 1, count, first, std::min(last, cover.first));
    placeUncovered(spans, k, later + 1, count, std::max(first, cover.last), last);
  }

  // Marks the ground-plane blocks that the rotation reads for the pixels of
  // this row that are empty after layer 1: a superset of what pass 4
  // samples, since layer 2 only ever writes into such pixels. Marked per
  // group of turned columns with any such pixel.
  void markLayer2(int slot, int outRow, int r, int first, int last) {
    std::atomic<std::uint8_t>* mark = marks[slot].data();
    const TapBlocks* blocks = tapBlocks[slot].data() + std::size_t(r) * kMarkGroups;
    const std::uint64_t* empty = emptyAfterLayer1[outRow].data();
    const int shift = settings->x[slot] - kWindowLeft;  // turned column to output column
    for (int g = first / kMarkGroup; g <= (last - 1) / kMarkGroup; ++g) {
      const TapBlocks& b = blocks[g];
      if (b.firstColumn > b.lastColumn) continue;
      const int from = std::max(g * kMarkGroup, first), to = std::min((g + 1) * kMarkGroup, last);
      if (!anyEmptyPixel(empty, from + shift, to + shift)) continue;
      for (int by = b.firstRow; by <= b.lastRow; ++by)
        for (int bx = b.firstColumn; bx <= b.lastColumn; ++bx)
          mark[by * kBlockColumns + bx].store(stamp, std::memory_order_relaxed);
    }
  }

  // Layer 2 in order H, B, F, D, into the pixels still empty, then black to
  // background; only pixels empty after layer 1 can change. Each slot takes
  // its turn over the whole row: a pixel sees the slots in the same order as
  // when they are placed one after the other.
  void placeLayer2(int outRow) {
    std::uint8_t* row = out + std::size_t(outRow) * kOutStride;
    const int cy = outRow + kWindowTop;
    // The row's pixels empty after layer 1, in column order, found once.
    std::array<std::uint16_t, kCompositeWidth> empty;
    int emptyCount = 0;
    forEachEmptyPixel(emptyAfterLayer1[outRow].data(), 0, kCompositeWidth,
                      [&](int column) { empty[emptyCount++] = std::uint16_t(column); });
    std::array<std::uint16_t, kCompositeWidth> columns;
    bool filled = false;  // whether an earlier slot has written into this row
    for (int slot : kLayer2Slots) {
      int r, first, last;
      if (!span(slot, cy, &r, &first, &last)) continue;
      const int shift = settings->x[slot] - kWindowLeft;  // turned column to output column
      const std::uint16_t* end = empty.data() + emptyCount;
      const std::uint16_t* from = std::lower_bound<const std::uint16_t*, int>(empty.data(), end, first + shift);
      const std::uint16_t* to = std::lower_bound<const std::uint16_t*, int>(from, end, last + shift);
      int count = 0;
      if (!filled) {
        count = int(to - from);
        std::copy(from, to, columns.data());
      } else {
        for (const std::uint16_t* c = from; c != to; ++c)
          if (isEmptyPixel(row + std::size_t(*c) * 3)) columns[count++] = *c;
      }
      filled = true;
      // Map index of output column c is that of turned column c - shift; the
      // unsigned wrap of a negative shift cancels in the sum.
      const std::size_t rowStart = std::size_t(r) * kFrameWidth - std::size_t(shift);
      if (hasDirect[slot]) {
        sampleColumns(frame(slot), direct[slot], rowStart, columns.data(), count, row);
      } else {
        sampleColumns(warpedImage(slot), rotation[slot], rowStart, columns.data(), count, row);
      }
    }
    for (int k = 0; k < emptyCount; ++k) {
      std::uint8_t* d = row + std::size_t(empty[k]) * 3;
      if ((d[0] | d[1] | d[2]) == 0) std::memset(d, kBackground, 3);
    }
  }

  template <typename RowWork>
  void forBandRows(int band, RowWork work) {
    const int firstRow = band * kOutBandRows;
    const int lastRow = std::min(kCompositeHeight, firstRow + kOutBandRows);
    for (int outRow = firstRow; outRow < lastRow; ++outRow) work(outRow, outRow + kWindowTop);
  }

  void layer1Band(int band) {
    forBandRows(band, [&](int outRow, int cy) {
      std::memset(out + std::size_t(outRow) * kOutStride, kBackground, kOutStride);
      int r, first, last;
      std::array<RowSpan, 4> spans;
      int count = 0;
      for (int slot : kLayer1Slots) {
        if (!span(slot, cy, &r, &first, &last)) continue;
        const int shift = settings->x[slot] - kWindowLeft;
        spans[count++] = {slot, r, first + shift, last + shift};
      }
      for (int k = 0; k < count; ++k) placeUncovered(spans.data(), k, k + 1, count, spans[k].first, spans[k].last);
      scanEmptyPixels(out + std::size_t(outRow) * kOutStride, kCompositeWidth,
                       emptyAfterLayer1[outRow].data());
      for (int slot : kLayer2Slots)
        if (!hasDirect[slot] && span(slot, cy, &r, &first, &last)) markLayer2(slot, outRow, r, first, last);
    });
  }

  void layer2Band(int band) {
    forBandRows(band, [&](int outRow, int) { placeLayer2(outRow); });
  }

  void compose() {
    nextStamp();
    plan();
    planWarps(kLayer1Slots, false);
    pool.run(warpItemCount, [](void* c, int i) { static_cast<State*>(c)->warpLayer1Item(i); }, this);
    pool.run(kOutBands, [](void* c, int i) { static_cast<State*>(c)->layer1Band(i); }, this);
    planWarps(kLayer2Slots, true);
    pool.run(warpItemCount, [](void* c, int i) { static_cast<State*>(c)->warpMarkedItem(i); }, this);
    pool.run(kOutBands, [](void* c, int i) { static_cast<State*>(c)->layer2Band(i); }, this);
    pool.rest();
  }
};

int defaultCompositionThreads() { return std::min(hardwareThreads(), 2); }

FastComposition::FastComposition(int threads)
    : state_(std::make_unique<State>(threads > 0 ? threads : hardwareThreads())) {}

FastComposition::~FastComposition() = default;

double FastComposition::workerCpuSeconds() const { return state_->pool.workerCpuSeconds(); }

bool FastComposition::compose(const Frames& frames, const CompositionSettings& settings,
                              unsigned char* out, std::string* error) {
  const std::string problem = checkInput(frames, settings);
  if (!problem.empty()) {
    if (error) *error = problem;
    return false;
  }
  State& s = *state_;
  s.frames = &frames;
  s.settings = &settings;
  s.out = out;
  s.compose();
  return true;
}

}  // namespace skyplan
