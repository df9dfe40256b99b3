// The row scan for empty pixels against the per-pixel rule.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "EmptyPixels.h"

namespace skyplan {
namespace {

TEST(EmptyPixels, ScanAgreesWithThePixelRuleForEveryWidthAndSpan)
{
    std::mt19937 rng(9);
    // Bytes that make near misses: one channel off, mixed 0 and 205.
    const std::uint8_t palette[] = {0, 205, 205, 0, 1, 204, 206, 255};
    for (int width : {1, 15, 16, 17, 48, 471}) {
        std::vector<std::uint8_t> row(std::size_t(width) * 3);
        for (int round = 0; round < 20; ++round) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t base = palette[rng() % 8];
                for (int k = 0; k < 3; ++k)
                    row[x * 3 + k] = rng() % 6 ? base : palette[rng() % 8];
            }
            std::vector<std::uint64_t> groups(emptyGroupCount(width));
            scanEmptyPixels(row.data(), width, groups.data());
            const int first = int(rng() % width), last = first + int(rng() % (width - first + 1));
            std::vector<int> expected, visited;
            for (int x = first; x < last; ++x)
                if (isEmptyPixel(&row[x * 3]))
                    expected.push_back(x);
            forEachEmptyPixel(groups.data(), first, last, [&](int x) { visited.push_back(x); });
            EXPECT_EQ(visited, expected) << "width " << width << " span " << first << ".." << last;
        }
    }
}

TEST(EmptyPixels, RuleNeedsAllThreeBytesAlike)
{
    const std::uint8_t cases[][3] = {{0, 0, 0},     {205, 205, 205}, {0, 0, 205},
                                     {205, 205, 0}, {204, 205, 205}, {1, 1, 1}};
    const bool empty[] = {true, true, false, false, false, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(isEmptyPixel(cases[i]), empty[i]) << i;
}

} // namespace
} // namespace skyplan
