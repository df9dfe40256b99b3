// The bilinear kernel for CPUs with AVX2, four destination pixels at a time.
// It computes the same integers as samplePackedValue: with the 15-bit weights
// w = 32 * wx * wy (wx, wy the 1/32 column and row weights, summing to 32),
// (sum(v * w) + 2^14) >> 15 equals (sum(v * wx * wy) + 2^9) >> 10 exactly, and
// that sum is formed as rows first (bytes times wy, pmaddubsw) then columns
// (times wx, pmaddwd), all in exact integer arithmetic.
#include "BilinearSampling.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cstring>

#include <immintrin.h>

namespace skyplan {

namespace {

#define SKYPLAN_AVX2 __attribute__((target("avx2")))

// Top row's 8 bytes and bottom row's 8 bytes of one sample, from its packed entry.
SKYPLAN_AVX2 inline __m128i loadTaps(const std::uint8_t* pixels, std::uint32_t entry) {
  const std::uint8_t* s = pixels + std::size_t(entry & kPackedIndexMask) * 3;
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + kPackedStride)));
}

// Four plain samples (no special entry among them) as dwords b | g << 8 | r << 16.
SKYPLAN_AVX2 inline __m128i sampleFour(const std::uint8_t* pixels, const std::uint32_t e[4]) {
  const __m128i entries = _mm_setr_epi32(int(e[0]), int(e[1]), int(e[2]), int(e[3]));
  const __m128i fraction = _mm_srli_epi32(entries, kPackedFractionShift);
  const __m128i fx = _mm_and_si128(fraction, _mm_set1_epi32(kInterTabSize - 1));
  const __m128i fy = _mm_srli_epi32(fraction, kInterBits);
  const __m128i full = _mm_set1_epi32(kInterTabSize);
  // Row weights as byte pairs (top, bottom), twice per dword; column weights
  // as word pairs (left, right).
  __m128i wy = _mm_or_si128(_mm_sub_epi32(full, fy), _mm_slli_epi32(fy, 8));
  wy = _mm_or_si128(wy, _mm_slli_epi32(wy, 16));
  const __m128i wx = _mm_or_si128(_mm_sub_epi32(full, fx), _mm_slli_epi32(fx, 16));
  const __m256i weights = _mm256_inserti128_si256(_mm256_castsi128_si256(wy), wx, 1);
  const __m256i wyA = _mm256_permutevar8x32_epi32(weights, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
  const __m256i wyB = _mm256_permutevar8x32_epi32(weights, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3));
  const __m256i wxA = _mm256_permutevar8x32_epi32(weights, _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5));
  const __m256i wxB = _mm256_permutevar8x32_epi32(weights, _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7));

  // One sample per 128-bit lane: (top, bottom) byte pairs of left B, right B,
  // left G, right G, left R, right R; the rest zero.
  const __m256i order = _mm256_setr_epi8(0, 8, 3, 11, 1, 9, 4, 12, 2, 10, 5, 13, -1, -1, -1, -1,  //
                                         0, 8, 3, 11, 1, 9, 4, 12, 2, 10, 5, 13, -1, -1, -1, -1);
  const __m256i tapsA = _mm256_shuffle_epi8(
      _mm256_inserti128_si256(_mm256_castsi128_si256(loadTaps(pixels, e[0])), loadTaps(pixels, e[1]), 1), order);
  const __m256i tapsB = _mm256_shuffle_epi8(
      _mm256_inserti128_si256(_mm256_castsi128_si256(loadTaps(pixels, e[2])), loadTaps(pixels, e[3]), 1), order);
  const __m256i round = _mm256_set1_epi32(1 << 9);
  const __m256i sumA = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(tapsA, wyA), wxA), round), 10);
  const __m256i sumB = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(tapsB, wyB), wxB), round), 10);
  // Lanes after packing: low [s0, s2], high [s1, s3], one dword each.
  const __m256i words = _mm256_packs_epi32(sumA, sumB);
  const __m256i bytes = _mm256_packus_epi16(words, words);
  const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
  return _mm256_castsi256_si128(ordered);
}

SKYPLAN_AVX2 void sampleRowAvx2(const SourceImage& src, const SampleMap& map, std::size_t first, int count,
                                std::uint8_t* dst) {
  const std::uint32_t* e = map.packed.data() + first;
  const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i));
    std::uint8_t* d = dst + std::size_t(i) * 3;
    if (_mm_movemask_ps(_mm_castsi128_ps(entries)) != 0) {
      for (int k = 0; k < 4; ++k) samplePacked(src, map, first + i + k, d + 3 * k);
      continue;
    }
    const __m128i packed = _mm_shuffle_epi8(sampleFour(src.pixels, e + i), squeeze);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), packed);
    const std::uint32_t last = std::uint32_t(_mm_extract_epi32(packed, 2));
    std::memcpy(d + 8, &last, 4);
  }
  for (; i < count; ++i) samplePacked(src, map, first + i, dst + std::size_t(i) * 3);
}

SKYPLAN_AVX2 void sampleColumnsAvx2(const SourceImage& src, const SampleMap& map, std::size_t rowStart,
                                    const std::uint16_t* columns, int count, std::uint8_t* row) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    std::uint32_t e[4];
    std::uint32_t special = 0;
    for (int k = 0; k < 4; ++k) {
      e[k] = map.packed[rowStart + columns[i + k]];
      special |= e[k];
    }
    if (special & kPackedSpecial) {
      for (int k = 0; k < 4; ++k)
        samplePacked(src, map, rowStart + columns[i + k], row + std::size_t(columns[i + k]) * 3);
      continue;
    }
    const __m128i values = sampleFour(src.pixels, e);
    storePixel(row + std::size_t(columns[i]) * 3, std::uint32_t(_mm_cvtsi128_si32(values)));
    storePixel(row + std::size_t(columns[i + 1]) * 3, std::uint32_t(_mm_extract_epi32(values, 1)));
    storePixel(row + std::size_t(columns[i + 2]) * 3, std::uint32_t(_mm_extract_epi32(values, 2)));
    storePixel(row + std::size_t(columns[i + 3]) * 3, std::uint32_t(_mm_extract_epi32(values, 3)));
  }
  for (; i < count; ++i) samplePacked(src, map, rowStart + columns[i], row + std::size_t(columns[i]) * 3);
}

}  // namespace

const SamplingKernels* avx2SamplingKernels() {
  static const SamplingKernels kernels{sampleRowAvx2, sampleColumnsAvx2};
  // May run from a static initialiser, before the CPU model is known otherwise.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? &kernels : nullptr;
}

}  // namespace skyplan

#else

namespace skyplan {
const SamplingKernels* avx2SamplingKernels() { return nullptr; }
}  // namespace skyplan

#endif
