#include "BilinearSampling.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace skyplan {

namespace {

// Round half to even, as OpenCV's saturate_cast<int>(double) does.
int roundToInt(double v) { return int(std::lrint(v)); }

std::int16_t toShort(int v) {
  return std::int16_t(std::clamp(v, int(SHRT_MIN), int(SHRT_MAX)));
}

void store(SampleMap* map, std::size_t index, int X, int Y) {
  map->xy[index * 2] = toShort(X >> kInterBits);
  map->xy[index * 2 + 1] = toShort(Y >> kInterBits);
  map->table[index] =
      std::uint16_t((Y & (kInterTabSize - 1)) * kInterTabSize + (X & (kInterTabSize - 1)));
}

void resize(SampleMap* map, cv::Size size) {
  map->width = size.width;
  map->height = size.height;
  map->xy.assign(std::size_t(size.area()) * 2, 0);
  map->table.assign(std::size_t(size.area()), 0);
}

struct WeightTable {
  std::array<std::array<std::int32_t, 4>, kInterTabSize * kInterTabSize> w;
  WeightTable() {
    // Products of the 1-D weights (32 - f, f), scaled to sum to 1 << 15.
    for (int fy = 0; fy < kInterTabSize; ++fy)
      for (int fx = 0; fx < kInterTabSize; ++fx) {
        auto& e = w[fy * kInterTabSize + fx];
        e[0] = (kInterTabSize - fx) * (kInterTabSize - fy) * 32;
        e[1] = fx * (kInterTabSize - fy) * 32;
        e[2] = (kInterTabSize - fx) * fy * 32;
        e[3] = fx * fy * 32;
      }
  }
};

}  // namespace

const std::int32_t* bilinearWeights(int fraction) {
  static const WeightTable table;
  return table.w[fraction & (kInterTabSize * kInterTabSize - 1)].data();
}

void buildPerspectiveMap(const cv::Matx33d& srcToDst, cv::Size size, SampleMap* map) {
  resize(map, size);
  cv::Matx33d inverse;
  cv::invert(srcToDst, inverse);
  const double* M = inverse.val;
  // warpPerspective works in blocks of 16 rows by 64 columns and starts its
  // double arithmetic afresh at each block's first column; the rounding of
  // the sampled positions depends on it.
  constexpr int kBlockWidth = 64;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; x += kBlockWidth) {
      const int bw = std::min(kBlockWidth, size.width - x);
      const double X0 = M[0] * x + M[1] * y + M[2];
      const double Y0 = M[3] * x + M[4] * y + M[5];
      const double W0 = M[6] * x + M[7] * y + M[8];
      for (int x1 = 0; x1 < bw; ++x1) {
        double W = W0 + M[6] * x1;
        W = W != 0 ? kInterTabSize / W : 0;
        const double fX = std::max(double(INT_MIN), std::min(double(INT_MAX), (X0 + M[0] * x1) * W));
        const double fY = std::max(double(INT_MIN), std::min(double(INT_MAX), (Y0 + M[3] * x1) * W));
        store(map, std::size_t(y) * size.width + x + x1, roundToInt(fX), roundToInt(fY));
      }
    }
  }
}

void buildAffineMap(const cv::Matx23d& srcToDst, cv::Size size, SampleMap* map) {
  resize(map, size);
  // The inverse as warpAffine computes it.
  double M[6];
  for (int i = 0; i < 6; ++i) M[i] = srcToDst.val[i];
  double D = M[0] * M[4] - M[1] * M[3];
  D = D != 0 ? 1. / D : 0;
  const double A11 = M[4] * D, A22 = M[0] * D;
  M[0] = A11;
  M[1] *= -D;
  M[3] *= -D;
  M[4] = A22;
  const double b1 = -M[0] * M[2] - M[1] * M[5];
  const double b2 = -M[3] * M[2] - M[4] * M[5];
  M[2] = b1;
  M[5] = b2;

  // Fixed point with 10 fraction bits, rounded to the nearest 1/32 pixel.
  constexpr int kAbBits = 10;
  constexpr int kAbScale = 1 << kAbBits;
  constexpr int kRoundDelta = kAbScale / kInterTabSize / 2;
  std::vector<int> adelta(size.width), bdelta(size.width);
  for (int x = 0; x < size.width; ++x) {
    adelta[x] = roundToInt(M[0] * x * kAbScale);
    bdelta[x] = roundToInt(M[3] * x * kAbScale);
  }
  for (int y = 0; y < size.height; ++y) {
    const int X0 = roundToInt((M[1] * y + M[2]) * kAbScale) + kRoundDelta;
    const int Y0 = roundToInt((M[4] * y + M[5]) * kAbScale) + kRoundDelta;
    for (int x = 0; x < size.width; ++x) {
      const int X = (X0 + adelta[x]) >> (kAbBits - kInterBits);
      const int Y = (Y0 + bdelta[x]) >> (kAbBits - kInterBits);
      store(map, std::size_t(y) * size.width + x, X, Y);
    }
  }
}

void warpRect(const SourceImage& src, const SampleMap& map, cv::Rect rect, std::uint8_t* dst,
              std::size_t dstStride) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::int16_t* xy = map.xyRow(y);
    const std::uint16_t* table = map.tableRow(y);
    std::uint8_t* d = dst + std::size_t(y) * dstStride;
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      samplePixel(src, xy[2 * x], xy[2 * x + 1], table[x], d + std::size_t(x) * 3);
    }
  }
}

}  // namespace skyplan

