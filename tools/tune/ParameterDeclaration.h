// What a component declares about one configuration parameter: the widget a
// tool shows for it ("slider.STEP", "spin", "radio", "text", ...) and its
// constraint ("0<=x<=337", "x>=0", "(On,Off)"), parsed once and used to build
// the page and to check typed values before they are sent.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tune {

enum class WidgetKind { Text, Slider, Spin, Radio };

struct Widget {
    WidgetKind kind = WidgetKind::Text;
    double step = 1; // slider and spin
};

struct Constraint {
    enum class Kind { None, Range, Choices, Unknown };
    Kind kind = Kind::None;
    bool hasMin = false, hasMax = false;
    bool minInclusive = true, maxInclusive = true;
    double min = 0, max = 0;
    std::vector<std::string> choices;
    std::string text; // as declared
};

// Other widget names (checkbox, ordered_list, ...) become a text field;
// "slider" without a step steps by 1.
Widget parseWidget(const std::string& text);
// "" is no constraint; text that fits none of the forms is Kind::Unknown and
// checks nothing (the component is the judge then).
Constraint parseConstraint(const std::string& text);

// "" when the value satisfies the constraint, otherwise why not, as one
// sentence naming the parameter ("Coord_X_A: 300 is outside 0<=x<=257").
// A range whose bounds are whole numbers takes whole numbers only.
std::string checkValue(const std::string& name, const Constraint& constraint,
                       const std::string& value);

struct ParameterControl {
    std::string name;
    Widget widget;
    Constraint constraint;
};

// The controls for the parameters of the active set, in its order, from the
// profile's "conf.__widget__.NAME" / "conf.__constraints__.NAME" entries;
// where the profile has none, from the "__widget__" / "__constraints__" sets.
// A slider needs a range and a radio its choices: without them they become
// text fields.
std::vector<ParameterControl>
declareControls(const std::vector<std::string>& parameter_names,
                const std::map<std::string, std::string>& profile_properties,
                const std::map<std::string, std::string>& widget_set,
                const std::map<std::string, std::string>& constraint_set);

const char* widgetName(WidgetKind kind);

} // namespace tune
