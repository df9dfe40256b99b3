// Which pixels of a BGR row are empty (all three bytes 205 or all three 0).
// A row is scanned 16 pixels at a time; group g holds pixel g * 16 + i as
// bit 3 * i of its mask, the layout the byte-wise compare yields.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "GroundPlaneGeometry.h"

namespace skyplan {

constexpr int kGroupPixels = 16;

constexpr int emptyGroupCount(int width)
{
    return (width + kGroupPixels - 1) / kGroupPixels;
}

inline bool isEmptyPixel(const std::uint8_t* p)
{
    return (p[0] == p[1] && p[1] == p[2]) && (p[0] == 0 || p[0] == kBackground);
}

// Fills groups[0 .. emptyGroupCount(width)) for one row of width pixels.
inline void scanEmptyPixels(const std::uint8_t* row, int width, std::uint64_t* groups)
{
    const int fullGroups = width / kGroupPixels;
    int g = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i background = _mm_set1_epi8(char(kBackground));
    for (; g < fullGroups; ++g) {
        const std::uint8_t* p = row + std::size_t(g) * kGroupPixels * 3;
        std::uint64_t zeros = 0, backgrounds = 0;
        for (int part = 0; part < 3; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * 16));
            zeros |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))))
                << (16 * part);
            backgrounds |=
                std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, background))))
                << (16 * part);
        }
        const std::uint64_t allZero = zeros & (zeros >> 1) & (zeros >> 2);
        const std::uint64_t allBackground = backgrounds & (backgrounds >> 1) & (backgrounds >> 2);
        groups[g] = (allZero | allBackground) & 0x0000249249249249ull;
    }
#endif
    for (; g < emptyGroupCount(width); ++g) {
        std::uint64_t mask = 0;
        for (int i = 0; i < kGroupPixels && g * kGroupPixels + i < width; ++i) {
            if (isEmptyPixel(row + (std::size_t(g) * kGroupPixels + i) * 3))
                mask |= 1ull << (3 * i);
        }
        groups[g] = mask;
    }
}

// Calls visit(column) for every empty column in [first, last), in order.
template <typename Visit>
inline void forEachEmptyPixel(const std::uint64_t* groups, int first, int last, Visit visit)
{
    if (first >= last)
        return;
    for (int g = first / kGroupPixels; g <= (last - 1) / kGroupPixels; ++g) {
        std::uint64_t mask = groups[g];
        while (mask) {
            const int column = g * kGroupPixels + __builtin_ctzll(mask) / 3;
            mask &= mask - 1;
            if (column < first)
                continue;
            if (column >= last)
                return;
            visit(column);
        }
    }
}

} // namespace skyplan
