// The fast composition. Per composite it warps, for every displayed slot, only
// the part of the ground-plane image that reaches the output window, and then
// builds the window row by row: layer 1 copies (slot E rotated on the fly),
// layer 2 rotated only into pixels that are still empty, black to background.
// The sampling maps depend only on the fixed geometry and each slot's angle;
// they are the only thing kept between calls.
#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "BilinearSampling.h"
#include "CompositionInput.h"
#include "GroundPlaneGeometry.h"
#include "WorkerPool.h"

namespace skyplan {

namespace {

constexpr std::size_t kFrameStride = std::size_t(kFrameWidth) * 3;
constexpr std::size_t kOutStride = std::size_t(kCompositeWidth) * 3;
constexpr int kWarpBandRows = 24;
constexpr int kOutBandRows = 15;
constexpr int kMaxWarpItems = kSlotCount * ((kFrameHeight + kWarpBandRows - 1) / kWarpBandRows);
constexpr int kOutBands = (kCompositeHeight + kOutBandRows - 1) / kOutBandRows;

const cv::Rect kWindow(kWindowLeft, kWindowTop, kCompositeWidth, kCompositeHeight);
const cv::Rect kFrameRect(0, 0, kFrameWidth, kFrameHeight);

inline bool isEmpty(const std::uint8_t* p) {
  return (p[0] == kBackground && p[1] == kBackground && p[2] == kBackground) ||
         (p[0] == 0 && p[1] == 0 && p[2] == 0);
}

int hardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n);
}

// Bounding box of the source pixels that the map's samples over rect touch.
cv::Rect sampledSource(const SampleMap& map, cv::Rect rect) {
  int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  auto take = [&](int x, int y) {
    const std::int16_t* xy = map.xyRow(y) + 2 * x;
    minX = std::min<int>(minX, xy[0]);
    maxX = std::max<int>(maxX, xy[0]);
    minY = std::min<int>(minY, xy[1]);
    maxY = std::max<int>(maxY, xy[1]);
  };
  // The map is affine up to rounding, so its extremes lie on the border of
  // rect; one pixel of margin covers the rounding, one more the second tap.
  for (int x = rect.x; x < rect.br().x; ++x) {
    take(x, rect.y);
    take(x, rect.br().y - 1);
  }
  for (int y = rect.y; y < rect.br().y; ++y) {
    take(rect.x, y);
    take(rect.br().x - 1, y);
  }
  return cv::Rect(cv::Point(minX - 1, minY - 1), cv::Point(maxX + 3, maxY + 3)) & kFrameRect;
}

}  // namespace

struct FastComposition::State {
  explicit State(int threads) : pool(threads) {
    cv::Matx33d ground;
    groundPlaneMatrix().copyTo(ground);
    buildPerspectiveMap(ground, {kFrameWidth, kFrameHeight}, &groundMap);
    for (auto& w : warped) w.assign(kFrameStride * kFrameHeight, 0);
  }

  struct WarpItem {
    int slot;
    cv::Rect rows;
  };

  WorkerPool pool;
  SampleMap groundMap;
  std::array<SampleMap, kSlotCount> rotation;
  std::array<bool, kSlotCount> rotationBuilt{};
  std::array<int, kSlotCount> rotationAngle{};
  std::array<std::vector<std::uint8_t>, kSlotCount> warped;

  // Per composite.
  const Frames* frames = nullptr;
  const CompositionSettings* settings = nullptr;
  std::uint8_t* out = nullptr;
  std::array<cv::Rect, kSlotCount> visible;  // in turned-image coordinates; empty if unused
  std::array<WarpItem, kMaxWarpItems> warpItems;
  int warpItemCount = 0;

  void updateRotation(int slot, int angle) {
    if (rotationBuilt[slot] && rotationAngle[slot] == angle) return;
    const cv::Point2f centre(kFrameWidth * 0.5f, kFrameHeight * 0.5f);
    const cv::Matx23d m = cv::getRotationMatrix2D(centre, angle, 1.0);
    buildAffineMap(m, {kFrameWidth, kFrameHeight}, &rotation[slot]);
    rotationAngle[slot] = angle;
    rotationBuilt[slot] = true;
  }

  // The warped-image pixels that the visible part of a slot needs.
  cv::Rect neededWarp(int slot) const {
    const cv::Rect v = visible[slot];
    switch (kSlotLayouts[slot].turn) {
      case SlotTurn::Unchanged:
        return v;
      case SlotTurn::QuarterClockwise:  // turned (r, c) = warped (239 - c, r)
        return cv::Rect(v.y, kFrameHeight - v.br().x, v.height, v.width);
      case SlotTurn::QuarterCounterClockwise:  // turned (r, c) = warped (c, 319 - r)
        return cv::Rect(kFrameWidth - v.br().y, v.x, v.height, v.width);
      case SlotTurn::Rotated:
        return sampledSource(rotation[slot], v);
    }
    return v;
  }

  void plan() {
    warpItemCount = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const SlotLayout& layout = kSlotLayouts[slot];
      const cv::Rect placed(settings->x[slot], settings->y[slot], layout.width, layout.height);
      const cv::Rect shown = settings->display[slot] ? (placed & kWindow) : cv::Rect();
      visible[slot] = shown.empty() ? cv::Rect() : shown - placed.tl();
      if (visible[slot].empty()) continue;
      if (layout.turn == SlotTurn::Rotated) updateRotation(slot, settings->angle[slot]);
      const cv::Rect need = neededWarp(slot);
      for (int y = need.y; y < need.br().y; y += kWarpBandRows) {
        const int rows = std::min(kWarpBandRows, need.br().y - y);
        warpItems[warpItemCount++] = {slot, cv::Rect(need.x, y, need.width, rows)};
      }
    }
  }

  void warpItem(int item) {
    const WarpItem& w = warpItems[item];
    const FrameRef& f = (*frames)[w.slot];
    const SourceImage src{f.pixels, kFrameWidth, kFrameHeight, kFrameStride};
    warpRect(src, groundMap, w.rows, warped[w.slot].data(), kFrameStride);
  }

  SourceImage warpedImage(int slot) const {
    return {warped[slot].data(), kFrameWidth, kFrameHeight, kFrameStride};
  }

  // Columns [first, last) of canvas row cy that the slot covers, as turned-image
  // row and first column; false when it does not cover the row.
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

  void layer1(int slot, int r, int first, int last) {
    std::uint8_t* d = outPixel(slot, r, first);
    const std::uint8_t* w = warped[slot].data();
    switch (kSlotLayouts[slot].turn) {
      case SlotTurn::Unchanged:
        std::memcpy(d, w + std::size_t(r) * kFrameStride + std::size_t(first) * 3,
                    std::size_t(last - first) * 3);
        return;
      case SlotTurn::QuarterClockwise:
        for (int c = first; c < last; ++c, d += 3)
          std::memcpy(d, w + std::size_t(kFrameHeight - 1 - c) * kFrameStride + std::size_t(r) * 3, 3);
        return;
      case SlotTurn::QuarterCounterClockwise:
        for (int c = first; c < last; ++c, d += 3)
          std::memcpy(d, w + std::size_t(c) * kFrameStride + std::size_t(kFrameWidth - 1 - r) * 3, 3);
        return;
      case SlotTurn::Rotated: {
        const SourceImage src = warpedImage(slot);
        const std::int16_t* xy = rotation[slot].xyRow(r);
        const std::uint16_t* table = rotation[slot].tableRow(r);
        for (int c = first; c < last; ++c, d += 3) samplePixel(src, xy[2 * c], xy[2 * c + 1], table[c], d);
        return;
      }
    }
  }

  // Layer-2 slots are all rotated; only pixels still empty are sampled.
  void layer2(int slot, int r, int first, int last) {
    std::uint8_t* d = outPixel(slot, r, first);
    const SourceImage src = warpedImage(slot);
    const std::int16_t* xy = rotation[slot].xyRow(r);
    const std::uint16_t* table = rotation[slot].tableRow(r);
    for (int c = first; c < last; ++c, d += 3) {
      if (isEmpty(d)) samplePixel(src, xy[2 * c], xy[2 * c + 1], table[c], d);
    }
  }

  void composeBand(int band) {
    const int firstRow = band * kOutBandRows;
    const int lastRow = std::min(kCompositeHeight, firstRow + kOutBandRows);
    for (int outRow = firstRow; outRow < lastRow; ++outRow) {
      std::uint8_t* row = out + std::size_t(outRow) * kOutStride;
      std::memset(row, kBackground, kOutStride);
      const int cy = outRow + kWindowTop;
      int r, first, last;
      for (int slot : kLayer1Slots)
        if (span(slot, cy, &r, &first, &last)) layer1(slot, r, first, last);
      for (int slot : kLayer2Slots)
        if (span(slot, cy, &r, &first, &last)) layer2(slot, r, first, last);
      for (std::size_t i = 0; i < kOutStride; i += 3) {
        const bool black = (row[i] | row[i + 1] | row[i + 2]) == 0;
        if (black) row[i] = row[i + 1] = row[i + 2] = kBackground;
      }
    }
  }
};

FastComposition::FastComposition(int threads)
    : state_(std::make_unique<State>(threads > 0 ? threads : hardwareThreads())) {}

FastComposition::~FastComposition() = default;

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
  s.plan();
  s.pool.run(s.warpItemCount, [](void* c, int i) { static_cast<State*>(c)->warpItem(i); }, &s);
  s.pool.run(kOutBands, [](void* c, int i) { static_cast<State*>(c)->composeBand(i); }, &s);
  return true;
}

}  // namespace skyplan
