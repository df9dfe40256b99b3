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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skyplan {

constexpr int kInterBits = 5; // 1/32 pixel fractions
constexpr int kInterTabSize = 1 << kInterBits;

struct SampleMap {
    int width = 0;
    int height = 0;
    std::vector<std::int16_t> xy; // source column, row per destination pixel
    std::vector<std::uint16_t> table; // fraction index: row fraction * 32 + column fraction
    // Per destination pixel for sources of kPackedWidth x kPackedHeight with
    // kPackedStride bytes per row: pixel index (row * width + column) of the
    // top-left tap and fraction index, or a flag for samples outside or at the
    // border of the source. The one array the inner loops read.
    std::vector<std::uint32_t> packed;

    const std::int16_t* xyRow(int row) const { return xy.data() + std::size_t(row) * width * 2; }
    const std::uint16_t* tableRow(int row) const { return table.data() + std::size_t(row) * width; }
};

constexpr int kPackedWidth = 320;
constexpr int kPackedHeight = 240;
constexpr std::size_t kPackedStride = kPackedWidth * 3;
constexpr std::uint32_t kPackedSpecial = 0x80000000u; // not a plain inside sample
constexpr std::uint32_t kPackedOutside = 0x40000000u; // with kPackedSpecial: black
constexpr int kPackedFractionShift = 17;
// A plain sample's top-left tap lies this many columns or more from the right
// edge: 16 bytes read from it stay inside the row.
constexpr int kPackedLoadMargin = 6;
static_assert((kPackedWidth - kPackedLoadMargin - 1) * 3 + 16 <= int(kPackedStride),
              "loads stay in the row");
constexpr std::uint32_t kPackedIndexMask = (1u << kPackedFractionShift) - 1;
static_assert(kPackedWidth * kPackedHeight <= int(kPackedIndexMask) + 1, "index fits");

// The map of cv::warpPerspective(src, dst, srcToDst, size, INTER_LINEAR).
void buildPerspectiveMap(const cv::Matx33d& srcToDst, cv::Size size, SampleMap* map);

// The map of cv::warpAffine(src, dst, srcToDst, size, INTER_LINEAR).
void buildAffineMap(const cv::Matx23d& srcToDst, cv::Size size, SampleMap* map);

// True when every sample of the map is black or one source pixel exactly
// (fraction 0): the warp through it only moves whole pixels.
bool movesWholePixels(const SampleMap& map);

// Source pixel index (row * width + column) that entry index of such a map
// copies, or -1 for black.
int movedPixel(const SampleMap& map, std::size_t index);

// The map of a warp through from followed by a move of whole pixels: entry i
// is the entry of from at pick(i), or black where pick(i) is -1.
template <typename Pick>
void buildPickedMap(const SampleMap& from, cv::Size size, Pick pick, SampleMap* map)
{
    map->width = size.width;
    map->height = size.height;
    const std::size_t count = std::size_t(size.area());
    map->xy.resize(count * 2);
    map->table.resize(count);
    map->packed.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int j = pick(i);
        if (j < 0) {
            map->xy[2 * i] = map->xy[2 * i + 1] = -8;
            map->table[i] = 0;
            map->packed[i] = kPackedSpecial | kPackedOutside;
            continue;
        }
        map->xy[2 * i] = from.xy[2 * std::size_t(j)];
        map->xy[2 * i + 1] = from.xy[2 * std::size_t(j) + 1];
        map->table[i] = from.table[std::size_t(j)];
        map->packed[i] = from.packed[std::size_t(j)];
    }
}

// A source image: 3 bytes per pixel, rows stride bytes apart.
struct SourceImage {
    const std::uint8_t* pixels;
    int width;
    int height;
    std::size_t stride;
};

// Fixed-point weights of the four taps (top-left w0, top-right w1,
// bottom-left w2, bottom-right w3) for one fraction index; they sum to 1 << 15.
inline void tapWeights(int fraction, std::int32_t w[4])
{
    const int fx = fraction & (kInterTabSize - 1),
              fy = (fraction >> kInterBits) & (kInterTabSize - 1);
    w[0] = (kInterTabSize - fx) * (kInterTabSize - fy) * 32;
    w[1] = fx * (kInterTabSize - fy) * 32;
    w[2] = (kInterTabSize - fx) * fy * 32;
    w[3] = fx * fy * 32;
}

// The same weights paired for _mm_madd_epi16 on interleaved top and bottom
// rows: w0 w2 w0 w2 w0 w2 w1 w3. 16 bytes an entry, so the table stays in L1.
struct alignas(16) TapPairs {
    std::int16_t w[8];
};
extern const TapPairs* const kTapPairs; // kInterTabSize * kInterTabSize entries

constexpr int kWeightRound = 1 << 14; // half of the 1 << 15 weight sum

// One destination pixel from any source, scalar: black where no tap lies
// inside the source, taps outside it count as black. Used at the borders.
void samplePixel(const SourceImage& src, int sx, int sy, int fraction, std::uint8_t* d);

// A BGR pixel as one value: b | g << 8 | r << 16.
inline std::uint32_t loadPixel(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}
inline void storePixel(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
}

// The bilinear blend of four tap values (as loadPixel gives them; top-left,
// top-right, bottom-left, bottom-right) with one fraction index's weights.
inline std::uint32_t blendTaps(const std::uint32_t taps[4], int fraction)
{
    std::int32_t w[4];
    tapWeights(fraction, w);
    std::uint32_t v = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        std::int32_t sum = kWeightRound;
        for (int k = 0; k < 4; ++k)
            sum += std::int32_t((taps[k] >> shift) & 0xff) * w[k];
        v |= std::uint32_t(sum >> 15) << shift;
    }
    return v;
}

// One destination pixel through a packed map entry (source of the packed
// size), as loadPixel gives it. Inlined: it is the inner loop of every warp.
[[gnu::always_inline]] inline std::uint32_t
samplePackedValue(const SourceImage& src, const SampleMap& map, std::size_t index)
{
    const std::uint32_t e = map.packed[index];
    if (e & kPackedSpecial) {
        if (e & kPackedOutside)
            return 0;
        std::uint8_t d[3];
        samplePixel(src, map.xy[2 * index], map.xy[2 * index + 1], map.table[index], d);
        return loadPixel(d);
    }
    const std::uint8_t* s0 = src.pixels + std::size_t(e & kPackedIndexMask) * 3;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0 + kPackedStride)), zero);
    const __m128i pairs =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kTapPairs[e >> kPackedFractionShift].w));
    const __m128i a = _mm_madd_epi16(_mm_unpacklo_epi16(top, bottom), pairs);
    const __m128i b =
        _mm_madd_epi16(_mm_unpackhi_epi16(top, bottom), _mm_shuffle_epi32(pairs, 0xff));
    // Lanes: a = [B0, G0, R0, B1], b = [G1, R1, -, -] (first and second tap
    // column); the last two lanes of b hold bytes past the taps and are unused.
    __m128i sum = _mm_add_epi32(a, _mm_add_epi32(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4)));
    sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(kWeightRound)), 15);
    sum = _mm_packus_epi16(_mm_packs_epi32(sum, sum), zero);
    return std::uint32_t(_mm_cvtsi128_si32(sum)) & 0xffffffu;
#else
    const std::uint8_t* s1 = s0 + kPackedStride;
    const std::uint32_t taps[4] = {loadPixel(s0), loadPixel(s0 + 3), loadPixel(s1),
                                   loadPixel(s1 + 3)};
    return blendTaps(taps, int(e >> kPackedFractionShift));
#endif
}

[[gnu::always_inline]] inline void samplePacked(const SourceImage& src, const SampleMap& map,
                                                std::size_t index, std::uint8_t* d)
{
    storePixel(d, samplePackedValue(src, map, index));
}

// Samples the map entries first .. first + count - 1 into count consecutive
// pixels at dst. Source of the packed size.
void sampleRow(const SourceImage& src, const SampleMap& map, std::size_t first, int count,
               std::uint8_t* dst);

// The implementations behind sampleRow. Every kernel gives the same bytes;
// the fastest one the CPU runs is chosen at start.
struct SamplingKernels {
    void (*sampleRow)(const SourceImage&, const SampleMap&, std::size_t, int, std::uint8_t*);
};

enum class SamplingKernel { Portable, Avx2 };

// The AVX2 kernels, or nullptr when the CPU lacks AVX2.
const SamplingKernels* avx2SamplingKernels();

// Switches kernels (for tests and benchmarks); false, and no change, when the
// CPU cannot run the one asked for. Not to be called while composing.
bool selectSamplingKernel(SamplingKernel kernel);
SamplingKernel selectedSamplingKernel();

// Warps the destination rectangle rect of map from src (of the packed size) into dst (3 bytes per
// pixel, dstStride bytes per row, dst pointing at the map's pixel (0, 0)).
void warpRect(const SourceImage& src, const SampleMap& map, cv::Rect rect, std::uint8_t* dst,
              std::size_t dstStride);

} // namespace skyplan
