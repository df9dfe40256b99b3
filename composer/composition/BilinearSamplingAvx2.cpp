// The bilinear kernel for CPUs with AVX2, four destination pixels at a time.
// It computes the same integers as samplePackedValue: with the 15-bit weights
// w = 32 * wx * wy (wx, wy the 1/32 column and row weights, summing to 32),
// (sum(v * w) + 2^14) >> 15 equals (sum(v * wx * wy) + 2^9) >> 10 exactly, and
// that sum is formed as rows first (bytes times wy, pmaddubsw) then columns
// (times wx, pmaddwd), all in exact integer arithmetic.
#include "BilinearSampling.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace skyplan {

namespace {

#define SKYPLAN_AVX2 __attribute__((target("avx2")))

// Weight pairs (32 - f, f) for a 1/32 fraction f: as bytes, repeated over
// 16 bytes, for the rows; as words, repeated over 8 words, for the columns.
struct alignas(16) RowWeights {
    std::int8_t w[16];
};
struct alignas(16) ColumnWeights {
    std::int16_t w[8];
};

struct WeightTables {
    RowWeights rows[kInterTabSize];
    ColumnWeights columns[kInterTabSize];
};

constexpr WeightTables makeWeightTables()
{
    WeightTables t{};
    for (int f = 0; f < kInterTabSize; ++f) {
        for (int k = 0; k < 16; ++k)
            t.rows[f].w[k] = std::int8_t(k % 2 ? f : kInterTabSize - f);
        for (int k = 0; k < 8; ++k)
            t.columns[f].w[k] = std::int16_t(k % 2 ? f : kInterTabSize - f);
    }
    return t;
}

constexpr WeightTables kWeights = makeWeightTables();

// 16 bytes at lo in the low lane, 16 bytes at hi in the high lane.
SKYPLAN_AVX2 inline __m256i loadLanes(const void* lo, const void* hi)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
        _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1);
}

// Two plain samples, one per lane, as dwords [b, g, r, 0] before packing.
// The tap loads read 16 bytes from the top-left tap of each row; plain
// entries leave room for that within the row.
SKYPLAN_AVX2 inline __m256i sampleTwo(const std::uint8_t* pixels, std::uint32_t e0,
                                      std::uint32_t e1)
{
    const std::uint8_t* s0 = pixels + std::size_t(e0 & kPackedIndexMask) * 3;
    const std::uint8_t* s1 = pixels + std::size_t(e1 & kPackedIndexMask) * 3;
    const std::uint32_t f0 = e0 >> kPackedFractionShift, f1 = e1 >> kPackedFractionShift;
    const __m256i rowWeights =
        loadLanes(&kWeights.rows[f0 >> kInterBits], &kWeights.rows[f1 >> kInterBits]);
    const __m256i columnWeights = loadLanes(&kWeights.columns[f0 & (kInterTabSize - 1)],
                                            &kWeights.columns[f1 & (kInterTabSize - 1)]);
    // (top, bottom) byte pairs of the first eight bytes, then in the order left
    // B, right B, left G, right G, left R, right R; the rest zero.
    const __m256i pairs =
        _mm256_unpacklo_epi8(loadLanes(s0, s1), loadLanes(s0 + kPackedStride, s1 + kPackedStride));
    const __m256i order = _mm256_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1, //
                                           0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1);
    const __m256i columns = _mm256_maddubs_epi16(_mm256_shuffle_epi8(pairs, order), rowWeights);
    const __m256i sum = _mm256_madd_epi16(columns, columnWeights);
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1 << 9)), 10);
}

// Four plain samples as dwords b | g << 8 | r << 16.
SKYPLAN_AVX2 inline __m128i sampleFour(const std::uint8_t* pixels, const std::uint32_t e[4])
{
    const __m256i sumA = sampleTwo(pixels, e[0], e[1]);
    const __m256i sumB = sampleTwo(pixels, e[2], e[3]);
    // Lanes after packing: low [s0, s2], high [s1, s3], one dword each.
    const __m256i words = _mm256_packs_epi32(sumA, sumB);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i ordered =
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
    return _mm256_castsi256_si128(ordered);
}

SKYPLAN_AVX2 void sampleRowAvx2(const SourceImage& src, const SampleMap& map, std::size_t first,
                                int count, std::uint8_t* dst)
{
    const std::uint32_t* e = map.packed.data() + first;
    const __m128i squeeze = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i));
        std::uint8_t* d = dst + std::size_t(i) * 3;
        if (_mm_movemask_ps(_mm_castsi128_ps(entries)) != 0) {
            for (int k = 0; k < 4; ++k)
                samplePacked(src, map, first + i + k, d + 3 * k);
            continue;
        }
        const __m128i packed = _mm_shuffle_epi8(sampleFour(src.pixels, e + i), squeeze);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), packed);
        const std::uint32_t last = std::uint32_t(_mm_extract_epi32(packed, 2));
        std::memcpy(d + 8, &last, 4);
    }
    for (; i < count; ++i)
        samplePacked(src, map, first + i, dst + std::size_t(i) * 3);
}

} // namespace

const SamplingKernels* avx2SamplingKernels()
{
    static const SamplingKernels kernels{sampleRowAvx2};
    // May run from a static initialiser, before the CPU model is known otherwise.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &kernels : nullptr;
}

} // namespace skyplan

#else

namespace skyplan {
const SamplingKernels* avx2SamplingKernels()
{
    return nullptr;
}
} // namespace skyplan

#endif
