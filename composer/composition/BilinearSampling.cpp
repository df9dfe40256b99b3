#include "BilinearSampling.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace skyplan {

namespace {

// Round half to even, as OpenCV's saturate_cast<int>(double) does.
int roundToInt(double v)
{
    return int(std::lrint(v));
}

std::int16_t toShort(int v)
{
    return std::int16_t(std::clamp(v, int(SHRT_MIN), int(SHRT_MAX)));
}

void store(SampleMap* map, std::size_t index, int X, int Y)
{
    map->xy[index * 2] = toShort(X >> kInterBits);
    map->xy[index * 2 + 1] = toShort(Y >> kInterBits);
    map->table[index] =
        std::uint16_t((Y & (kInterTabSize - 1)) * kInterTabSize + (X & (kInterTabSize - 1)));
}

void pack(SampleMap* map)
{
    map->packed.resize(map->table.size());
    for (std::size_t i = 0; i < map->table.size(); ++i) {
        const int sx = map->xy[2 * i], sy = map->xy[2 * i + 1];
        const bool outside = sx >= kPackedWidth || sx + 1 < 0 || sy >= kPackedHeight || sy + 1 < 0;
        // The kernels load 8 or 16 bytes of each row from the top-left tap, so
        // taps in the last kPackedLoadMargin columns take the border path.
        const bool plain = unsigned(sx) < unsigned(kPackedWidth - kPackedLoadMargin) &&
            unsigned(sy) < unsigned(kPackedHeight - 1);
        if (plain) {
            map->packed[i] = std::uint32_t(sy * kPackedWidth + sx) |
                (std::uint32_t(map->table[i]) << kPackedFractionShift);
        } else {
            map->packed[i] = kPackedSpecial | (outside ? kPackedOutside : 0);
        }
    }
}

void resize(SampleMap* map, cv::Size size)
{
    map->width = size.width;
    map->height = size.height;
    map->xy.assign(std::size_t(size.area()) * 2, 0);
    map->table.assign(std::size_t(size.area()), 0);
}

std::vector<TapPairs> makeTapPairs()
{
    std::vector<TapPairs> table(kInterTabSize * kInterTabSize);
    for (int fraction = 0; fraction < kInterTabSize * kInterTabSize; ++fraction) {
        std::int32_t w[4];
        tapWeights(fraction, w);
        // Only fraction 0 has a weight (1 << 15) beyond 16 bits. As 32767 for
        // the top-left and 1 for the bottom-right tap it still gives the
        // top-left pixel exactly: 32767 a + b + (1 << 14) < 32768 (a + 1).
        if (w[0] > SHRT_MAX) {
            w[0] = SHRT_MAX;
            w[3] = 1;
        }
        const std::int16_t order[8] = {0, 2, 0, 2, 0, 2, 1, 3};
        for (int i = 0; i < 8; ++i)
            table[fraction].w[i] = std::int16_t(w[order[i]]);
    }
    return table;
}

const std::vector<TapPairs> kTapPairTable = makeTapPairs();

} // namespace

const TapPairs* const kTapPairs = kTapPairTable.data();

void samplePixel(const SourceImage& src, int sx, int sy, int fraction, std::uint8_t* d)
{
    // Taps outside the source are black.
    auto tap = [&](int x, int y) -> std::uint32_t {
        if (x < 0 || y < 0 || x >= src.width || y >= src.height)
            return 0;
        return loadPixel(src.pixels + std::size_t(y) * src.stride + std::size_t(x) * 3);
    };
    const std::uint32_t taps[4] = {tap(sx, sy), tap(sx + 1, sy), tap(sx, sy + 1),
                                   tap(sx + 1, sy + 1)};
    storePixel(d, blendTaps(taps, fraction));
}

bool movesWholePixels(const SampleMap& map)
{
    for (std::size_t i = 0; i < map.table.size(); ++i) {
        const bool black = (map.packed[i] & kPackedOutside) != 0;
        if (!black && map.table[i] != 0)
            return false;
    }
    return true;
}

int movedPixel(const SampleMap& map, std::size_t index)
{
    if (map.packed[index] & kPackedOutside)
        return -1;
    // With fraction 0 only the top-left tap weighs; outside the source it is black.
    const int sx = map.xy[2 * index], sy = map.xy[2 * index + 1];
    if (sx < 0 || sy < 0 || sx >= map.width || sy >= map.height)
        return -1;
    return sy * map.width + sx;
}

void buildPerspectiveMap(const cv::Matx33d& srcToDst, cv::Size size, SampleMap* map)
{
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
                const double fX =
                    std::max(double(INT_MIN), std::min(double(INT_MAX), (X0 + M[0] * x1) * W));
                const double fY =
                    std::max(double(INT_MIN), std::min(double(INT_MAX), (Y0 + M[3] * x1) * W));
                store(map, std::size_t(y) * size.width + x + x1, roundToInt(fX), roundToInt(fY));
            }
        }
    }
    pack(map);
}

void buildAffineMap(const cv::Matx23d& srcToDst, cv::Size size, SampleMap* map)
{
    resize(map, size);
    // The inverse as warpAffine computes it.
    double M[6];
    for (int i = 0; i < 6; ++i)
        M[i] = srcToDst.val[i];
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
    pack(map);
}

namespace {

void sampleRowPortable(const SourceImage& src, const SampleMap& map, std::size_t first, int count,
                       std::uint8_t* dst)
{
    for (int i = 0; i < count; ++i)
        samplePacked(src, map, first + i, dst + std::size_t(i) * 3);
}

const SamplingKernels kPortableKernels{sampleRowPortable};

const SamplingKernels* fastestKernels()
{
    const SamplingKernels* avx2 = avx2SamplingKernels();
    return avx2 ? avx2 : &kPortableKernels;
}

const SamplingKernels* activeKernels = fastestKernels();

} // namespace

bool selectSamplingKernel(SamplingKernel kernel)
{
    const SamplingKernels* chosen =
        kernel == SamplingKernel::Avx2 ? avx2SamplingKernels() : &kPortableKernels;
    if (!chosen)
        return false;
    activeKernels = chosen;
    return true;
}

SamplingKernel selectedSamplingKernel()
{
    return activeKernels == &kPortableKernels ? SamplingKernel::Portable : SamplingKernel::Avx2;
}

void sampleRow(const SourceImage& src, const SampleMap& map, std::size_t first, int count,
               std::uint8_t* dst)
{
    activeKernels->sampleRow(src, map, first, count, dst);
}

void warpRect(const SourceImage& src, const SampleMap& map, cv::Rect rect, std::uint8_t* dst,
              std::size_t dstStride)
{
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::size_t rowStart = std::size_t(y) * map.width;
        sampleRow(src, map, rowStart + rect.x, rect.width,
                  dst + std::size_t(y) * dstStride + std::size_t(rect.x) * 3);
    }
}

} // namespace skyplan
