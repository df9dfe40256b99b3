// The composer's parameter table, text conversion and configuration check.
#include <gtest/gtest.h>

#include "ComposerParameters.h"

namespace skyplan {
namespace {

TEST(ComposerParameters, TableIsInBindingOrderAndDefaultsMatchTheStruct)
{
    const char* names[kParameterCount] = {
        "Angle_B",   "Angle_D",   "Angle_E",   "Angle_F",   "Angle_H",   "Coord_X_A",
        "Coord_Y_A", "Coord_X_B", "Coord_Y_B", "Coord_X_C", "Coord_Y_C", "Coord_X_D",
        "Coord_Y_D", "Coord_X_E", "Coord_Y_E", "Coord_X_F", "Coord_Y_F", "Coord_X_G",
        "Coord_Y_G", "Coord_X_H", "Coord_Y_H", "Display_A", "Display_B", "Display_C",
        "Display_D", "Display_E", "Display_F", "Display_G", "Display_H"};
    ComposerParameters defaults;
    for (int i = 0; i < kParameterCount; ++i) {
        const ParameterSpec& spec = kComposerParameters[i];
        EXPECT_STREQ(spec.name, names[i]);
        EXPECT_EQ(parameterIndex(names[i]), i);
        if (i < kIntegerParameterCount) {
            EXPECT_FALSE(spec.isSwitch);
            EXPECT_STREQ(spec.widget, "slider.1");
            EXPECT_EQ(std::to_string(integerParameter(defaults, i)), spec.defaultText) << spec.name;
            EXPECT_EQ(std::to_string(spec.min) + "<=x<=" + std::to_string(spec.max),
                      spec.constraint);
        } else {
            EXPECT_TRUE(spec.isSwitch);
            EXPECT_STREQ(spec.widget, "radio");
            EXPECT_STREQ(spec.constraint, "(On,Off)");
            EXPECT_EQ(displayParameter(defaults, i - kIntegerParameterCount), spec.defaultText);
        }
    }
    EXPECT_EQ(parameterIndex("Angle_A"), -1);
    EXPECT_EQ(parameterIndex("angle_b"), -1);
}

TEST(ComposerParameters, IntegersConvertByStreamExtraction)
{
    struct Case {
        const char* text;
        bool converts;
        int value;
    } cases[] = {
        {"12", true, 12},
        {"  -7", true, -7},
        {"12abc", true, 12},
        {"+3", true, 3},
        {"2147483647", true, 2147483647},
        {"abc", false, 0},
        {"", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {" ", false, 0},
    };
    for (const Case& c : cases) {
        ComposerParameters p;
        std::string error;
        EXPECT_EQ(setParameter(p, "Coord_X_B", c.text, &error), c.converts) << '"' << c.text << '"';
        EXPECT_EQ(p.Coord_X_B, c.converts ? c.value : 210) << '"' << c.text << '"';
        if (!c.converts) {
            EXPECT_NE(error.find("Coord_X_B"), std::string::npos) << error;
        }
    }
}

TEST(ComposerParameters, SwitchesAreTakenAsTheyAreAndUnknownNamesFail)
{
    ComposerParameters p;
    std::string error;
    EXPECT_TRUE(setParameter(p, "Display_G", " Off", &error));
    EXPECT_EQ(p.Display_G, " Off");
    EXPECT_FALSE(setParameter(p, "Display_I", "On", &error));
    EXPECT_NE(error.find("Display_I"), std::string::npos);
}

TEST(CheckConfiguration, EveryIntegerAcceptsItsBoundsAndRejectsOneBeyond)
{
    for (int i = 0; i < kIntegerParameterCount; ++i) {
        const ParameterSpec& spec = kComposerParameters[i];
        for (int value : {spec.min, spec.max, spec.min - 1, spec.max + 1}) {
            ComposerParameters p;
            integerParameter(p, i) = value;
            const bool inRange = value >= spec.min && value <= spec.max;
            EXPECT_EQ(checkConfiguration(p, nullptr), inRange) << spec.name << " = " << value;
        }
    }
}

TEST(CheckConfiguration, SwitchesMustBeExactlyOnOrOff)
{
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"On", true},   {"Off", true}, {"on", false}, {"OFF", false},
                 {"On ", false}, {"", false},   {"1", false},  {"Of", false}};
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        for (const Case& c : cases) {
            ComposerParameters p;
            displayParameter(p, slot) = c.text;
            EXPECT_EQ(checkConfiguration(p, nullptr), c.valid)
                << "slot " << slot << " \"" << c.text << '"';
        }
    }
}

TEST(CheckConfiguration, FillsSettingsBySlot)
{
    ComposerParameters p;
    p.Angle_F = 17;
    p.Coord_X_G = 337;
    p.Coord_Y_G = 320;
    p.Display_D = "Off";
    CompositionSettings s;
    ASSERT_TRUE(checkConfiguration(p, &s));
    const std::array<int, kSlotCount> angles = {0, -24, 0, -158, -180, 17, 0, -340};
    EXPECT_EQ(s.angle, angles);
    const std::array<int, kSlotCount> xs = {135, 210, 337, 202, 135, 30, 337, 35};
    const std::array<int, kSlotCount> ys = {0, 23, 160, 382, 400, 382, 320, 20};
    EXPECT_EQ(s.x, xs);
    EXPECT_EQ(s.y, ys);
    const std::array<bool, kSlotCount> shown = {true, true, true, false, true, true, true, true};
    EXPECT_EQ(s.display, shown);
}

} // namespace
} // namespace skyplan
