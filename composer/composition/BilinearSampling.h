// Sampling maps and the bilinear kernel of the fast composition. The maps hold,
// per destination pixel, the integer source position and the 1/32-pixel
// fraction exactly as OpenCV's warpPerspective and warpAffine compute them for
// INTER_LINEAR, and samplePixel interpolates with the same 15-bit fixed-point
// weights, so a warp through a map gives the bytes of the OpenCV call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace skyplan {

constexpr int kInterBits = 5;  // 1/32 pixel fractions
constexpr int kInterTabSize = 1 << kInterBits;

struct SampleMap {
  int width = 0;
  int height = 0;
  std::vector<std::int16_t> xy;      // source column, row per destination pixel
  std::vector<std::uint16_t> table;  // fraction index: row fraction * 32 + column fraction

  const std::int16_t* xyRow(int row) const { return xy.data() + std::size_t(row) * width * 2; }
  const std::uint16_t* tableRow(int row) const { return table.data() + std::size_t(row) * width; }
};

// The map of cv::warpPerspective(src, dst, frameToDst, size, INTER_LINEAR).
void buildPerspectiveMap(const cv::Matx33d& srcToDst, cv::Size size, SampleMap* map);

// The map of cv::warpAffine(src, dst, srcToDst, size, INTER_LINEAR).
void buildAffineMap(const cv::Matx23d& srcToDst, cv::Size size, SampleMap* map);

// A source image: 3 bytes per pixel, rows stride bytes apart.
struct SourceImage {
  const std::uint8_t* pixels;
  int width;
  int height;
  std::size_t stride;
};

// Bilinear fixed-point weights of the 4 taps, indexed by fraction index.
const std::int32_t* bilinearWeights(int fraction);

// One destination pixel: black where no tap lies inside the source; taps
// outside the source count as black.
inline void samplePixel(const SourceImage& src, int sx, int sy, int fraction, std::uint8_t* d) {
  const std::int32_t* w = bilinearWeights(fraction);
  constexpr int kRound = 1 << 14;
  if (unsigned(sx) < unsigned(src.width - 1) && unsigned(sy) < unsigned(src.height - 1)) {
    const std::uint8_t* s0 = src.pixels + std::size_t(sy) * src.stride + std::size_t(sx) * 3;
    const std::uint8_t* s1 = s0 + src.stride;
    d[0] = std::uint8_t((s0[0] * w[0] + s0[3] * w[1] + s1[0] * w[2] + s1[3] * w[3] + kRound) >> 15);
    d[1] = std::uint8_t((s0[1] * w[0] + s0[4] * w[1] + s1[1] * w[2] + s1[4] * w[3] + kRound) >> 15);
    d[2] = std::uint8_t((s0[2] * w[0] + s0[5] * w[1] + s1[2] * w[2] + s1[5] * w[3] + kRound) >> 15);
    return;
  }
  if (sx >= src.width || sx + 1 < 0 || sy >= src.height || sy + 1 < 0) {
    d[0] = d[1] = d[2] = 0;
    return;
  }
  static const std::uint8_t kBlack[3] = {0, 0, 0};
  auto tap = [&](int x, int y) -> const std::uint8_t* {
    if (x < 0 || y < 0 || x >= src.width || y >= src.height) return kBlack;
    return src.pixels + std::size_t(y) * src.stride + std::size_t(x) * 3;
  };
  const std::uint8_t* v0 = tap(sx, sy);
  const std::uint8_t* v1 = tap(sx + 1, sy);
  const std::uint8_t* v2 = tap(sx, sy + 1);
  const std::uint8_t* v3 = tap(sx + 1, sy + 1);
  for (int k = 0; k < 3; ++k) {
    d[k] = std::uint8_t((v0[k] * w[0] + v1[k] * w[1] + v2[k] * w[2] + v3[k] * w[3] + kRound) >> 15);
  }
}

// Warps the destination rectangle rect of map from src into dst (3 bytes per
// pixel, dstStride bytes per row, dst pointing at the map's pixel (0, 0)).
void warpRect(const SourceImage& src, const SampleMap& map, cv::Rect rect, std::uint8_t* dst,
              std::size_t dstStride);

}  // namespace skyplan
