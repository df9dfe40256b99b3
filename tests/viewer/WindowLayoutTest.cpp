#include "WindowLayout.h"

#include <gtest/gtest.h>

#include <climits>

namespace skyplan {
namespace {

TEST(WindowLayout, TitlesAreTheUtf8FormsOfTheJapaneseTitles)
{
    // 画像 is E7 94 BB E5 83 8F in UTF-8; 俯瞰合成画像 spells out below.
    const std::string image = "\xE7\x94\xBB\xE5\x83\x8F";
    const std::string composed = "\xE4\xBF\xAF\xE7\x9E\xB0\xE5\x90\x88\xE6\x88\x90" + image;
    const auto& table = windowTable();
    for (int i = 0; i < kCameraWindowCount; ++i) {
        EXPECT_EQ(table[i].slot, 'A' + i);
        EXPECT_EQ(table[i].title, image + char('A' + i));
    }
    EXPECT_EQ(table[kComposedWindowIndex].slot, 'I');
    EXPECT_EQ(table[kComposedWindowIndex].title, composed);
}

TEST(WindowLayout, CamerasRunClockwiseRoundTheGridFromTheTopMiddle)
{
    const int left = 400, middle = 660, right = 920, top = 50, centre = 250, bottom = 450;
    const int expected[kCameraWindowCount][2] = {{middle, top},   {right, top},     {right, centre},
                                                 {right, bottom}, {middle, bottom}, {left, bottom},
                                                 {left, centre},  {left, top}};
    const auto& table = windowTable();
    for (int i = 0; i < kCameraWindowCount; ++i) {
        EXPECT_EQ(table[i].x, expected[i][0]) << table[i].slot;
        EXPECT_EQ(table[i].y, expected[i][1]) << table[i].slot;
    }
    EXPECT_EQ(table[kComposedWindowIndex].x, 620);
    EXPECT_EQ(table[kComposedWindowIndex].y, 220);
}

TEST(WindowLayout, ShowSizeSelectsOneOfFourSizesOrNone)
{
    struct Case {
        int showSize;
        std::optional<WindowSize> size;
    };
    const Case cases[] = {
        {0, WindowSize{160, 120}}, {1, WindowSize{180, 135}}, {2, WindowSize{240, 180}},
        {3, WindowSize{320, 240}}, {4, std::nullopt},         {-1, std::nullopt},
        {INT_MIN, std::nullopt},   {INT_MAX, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<WindowSize> size = windowSizeForShowSize(c.showSize);
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.showSize;
        if (!size)
            continue;
        EXPECT_EQ(size->width, c.size->width) << c.showSize;
        EXPECT_EQ(size->height, c.size->height) << c.showSize;
        EXPECT_EQ(size->width * 3, size->height * 4) << "every size is 4:3";
    }
}

} // namespace
} // namespace skyplan
