// Slot rectangles in the composite, against the placements the composition
// defines (slot A at the defaults shows its rows 71-239 in composite rows
// 0-168, columns 100-419; slot C is cut at canvas column 505).
#include "SlotOutlines.h"

#include "ComposerParameters.h"

#include <gtest/gtest.h>

using namespace tune;

namespace {

std::map<std::string, std::string> defaults()
{
    std::map<std::string, std::string> values;
    for (const auto& spec : skyplan::kComposerParameters)
        values[spec.name] = spec.defaultText;
    return values;
}

} // namespace

TEST(SlotOutlines, DefaultPlacementsClippedToTheWindow)
{
    auto values = defaults();
    values["Display_E"] = "Off";
    auto outlines = slotOutlines(values);
    ASSERT_EQ(outlines.size(), 8u);
    struct Expected {
        char slot;
        int x, y, width, height;
    } expected[] = {
        {'A', 100, 0, 320, 169},   {'B', 175, 0, 296, 192},   {'C', 302, 89, 169, 320},
        {'D', 167, 311, 304, 184}, {'E', 100, 329, 320, 166}, {'F', 0, 311, 315, 184},
        {'G', 0, 89, 205, 320},    {'H', 0, 0, 320, 189},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(outlines[i].slot, expected[i].slot);
        EXPECT_EQ(outlines[i].x, expected[i].x) << expected[i].slot;
        EXPECT_EQ(outlines[i].y, expected[i].y) << expected[i].slot;
        EXPECT_EQ(outlines[i].width, expected[i].width) << expected[i].slot;
        EXPECT_EQ(outlines[i].height, expected[i].height) << expected[i].slot;
        EXPECT_EQ(outlines[i].shown, expected[i].slot != 'E');
    }
}

TEST(SlotOutlines, FollowTheValuesAndNeedThemAll)
{
    auto values = defaults();
    values["Coord_X_A"] = "257";
    values["Coord_Y_A"] = "400";
    auto outlines = slotOutlines(values);
    ASSERT_FALSE(outlines.empty());
    EXPECT_EQ(outlines[0].slot, 'A');
    EXPECT_EQ(outlines[0].x, 222);
    EXPECT_EQ(outlines[0].width, 471 - 222);
    EXPECT_EQ(outlines[0].y, 329);
    EXPECT_EQ(outlines[0].height, 495 - 329);

    values["Coord_Y_A"] = "0";
    values["Coord_X_A"] = "0";
    values["Coord_Y_A"] = "-200"; // wholly above the window: left out
    outlines = slotOutlines(values);
    EXPECT_EQ(outlines.size(), 7u);
    EXPECT_NE(outlines[0].slot, 'A');

    values.erase("Coord_X_H");
    EXPECT_TRUE(slotOutlines(values).empty()) << "not the composer's parameters";
    EXPECT_TRUE(slotOutlines({{"A_showmode", "1"}}).empty());
}
