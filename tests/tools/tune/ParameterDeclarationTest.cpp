// Widgets and constraints as components declare them, and the check of
// typed values against them.
#include "ParameterDeclaration.h"

#include <gtest/gtest.h>

using namespace tune;

TEST(WidgetParsing, NamesAndSteps)
{
    struct Case {
        const char* text;
        WidgetKind kind;
        double step;
    } cases[] = {
        {"slider.1", WidgetKind::Slider, 1},   {"slider.0.25", WidgetKind::Slider, 0.25},
        {"slider", WidgetKind::Slider, 1},     {"slider.x", WidgetKind::Slider, 1},
        {"slider.-2", WidgetKind::Slider, 1},  {"spin", WidgetKind::Spin, 1},
        {"spin.5", WidgetKind::Spin, 5},       {"radio", WidgetKind::Radio, 1},
        {"text", WidgetKind::Text, 1},         {"checkbox", WidgetKind::Text, 1},
        {"ordered_list", WidgetKind::Text, 1}, {"", WidgetKind::Text, 1},
        {" slider.2 ", WidgetKind::Slider, 2},
    };
    for (const auto& c : cases) {
        Widget widget = parseWidget(c.text);
        EXPECT_EQ(widget.kind, c.kind) << c.text;
        EXPECT_EQ(widget.step, c.step) << c.text;
    }
}

TEST(ConstraintParsing, FormsAndValues)
{
    using K = Constraint::Kind;
    struct Case {
        const char* constraint;
        K kind;
        const char* value;
        bool accepted;
    } cases[] = {
        {"0<=x<=257", K::Range, "0", true},
        {"0<=x<=257", K::Range, "257", true},
        {"0<=x<=257", K::Range, "258", false},
        {"0<=x<=257", K::Range, "-1", false},
        {"0<=x<=257", K::Range, "12.5", false}, // whole bounds take whole numbers
        {"0<=x<=257", K::Range, "abc", false},
        {"0<=x<=257", K::Range, "", false},
        {"0<=x<=257", K::Range, " 5", false},
        {"-360<=x<=360", K::Range, "-360", true},
        {" -360 <= x <= 360 ", K::Range, "361", false},
        {"0<x<10", K::Range, "0", false},
        {"0<x<10", K::Range, "9", true},
        {"x>=5", K::Range, "5", true},
        {"x>=5", K::Range, "4", false},
        {"x<2.5", K::Range, "2.4", true},
        {"x<2.5", K::Range, "2.5", false},
        {"0.0<=x<=1.5", K::Range, "0.75", true},
        {"(On,Off)", K::Choices, "On", true},
        {"(On,Off)", K::Choices, "on", false},
        {"(On,Off)", K::Choices, "On ", false},
        {"( 0 , 1 )", K::Choices, "1", true},
        {"(0,1,2,3)", K::Choices, "4", false},
        {"", K::None, "anything at all", true},
        {"5<=x<=1", K::Unknown, "3", true}, // nonsense checks nothing
        {"x<=y", K::Unknown, "3", true},
        {"(a,,b)", K::Unknown, "c", true},
    };
    for (const auto& c : cases) {
        Constraint constraint = parseConstraint(c.constraint);
        EXPECT_EQ(constraint.kind, c.kind) << c.constraint;
        std::string problem = checkValue("P", constraint, c.value);
        EXPECT_EQ(problem.empty(), c.accepted)
            << c.constraint << " with \"" << c.value << "\": " << problem;
    }
}

TEST(ConstraintParsing, MessagesNameTheParameterAndTheConstraint)
{
    EXPECT_EQ(checkValue("Coord_X_A", parseConstraint("0<=x<=257"), "300"),
              "Coord_X_A: 300 is outside 0<=x<=257");
    EXPECT_EQ(checkValue("Display_B", parseConstraint("(On,Off)"), "on"),
              "Display_B: \"on\" is not one of (On,Off)");
    EXPECT_EQ(checkValue("Angle_B", parseConstraint("-360<=x<=360"), "east"),
              "Angle_B: \"east\" is not a number (-360<=x<=360)");
}

TEST(DeclaredControls, ProfileFirstThenSetsAndWidgetsThatNeedTheirConstraint)
{
    std::map<std::string, std::string> profile = {
        {"conf.__widget__.Coord_X_A", "slider.1"}, {"conf.__constraints__.Coord_X_A", "0<=x<=257"},
        {"conf.__widget__.Display_A", "radio"},    {"conf.__constraints__.Display_A", "(On,Off)"},
        {"conf.__widget__.Loose", "slider.1"},     {"conf.__widget__.Lonely", "radio"},
    };
    std::map<std::string, std::string> widget_set = {{"FromSet", "spin"}, {"Coord_X_A", "text"}};
    std::map<std::string, std::string> constraint_set = {{"FromSet", "x>=0"}};
    auto controls =
        declareControls({"Coord_X_A", "Display_A", "Loose", "Lonely", "FromSet", "Plain"}, profile,
                        widget_set, constraint_set);
    ASSERT_EQ(controls.size(), 6u);
    EXPECT_EQ(controls[0].widget.kind, WidgetKind::Slider);
    EXPECT_EQ(controls[0].constraint.max, 257);
    EXPECT_EQ(controls[1].widget.kind, WidgetKind::Radio);
    EXPECT_EQ(controls[1].constraint.choices, (std::vector<std::string>{"On", "Off"}));
    EXPECT_EQ(controls[2].widget.kind, WidgetKind::Text); // a slider without a range
    EXPECT_EQ(controls[3].widget.kind, WidgetKind::Text); // a radio without choices
    EXPECT_EQ(controls[4].widget.kind, WidgetKind::Spin);
    EXPECT_EQ(controls[4].constraint.kind, Constraint::Kind::Range);
    EXPECT_EQ(controls[5].widget.kind, WidgetKind::Text);
    EXPECT_EQ(controls[5].constraint.kind, Constraint::Kind::None);
}
