#include "ParameterDeclaration.h"

#include <cmath>
#include <cstdlib>

namespace tune {

namespace {

std::string withoutSpaces(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

std::string trimmed(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The whole text as a finite number.
bool parseNumber(const std::string& text, double& value)
{
    if (text.empty() || text.find_first_of(" \t\n") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

bool isWholeNumber(double value)
{
    return std::floor(value) == value;
}

bool isIntegerText(const std::string& text)
{
    std::size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (at == text.size())
        return false;
    for (; at < text.size(); ++at)
        if (text[at] < '0' || text[at] > '9')
            return false;
    return true;
}

// "NUM<=" or "NUM<" in front of x.
bool parseLowerPrefix(const std::string& text, Constraint& c)
{
    bool inclusive = text.size() >= 2 && text.compare(text.size() - 2, 2, "<=") == 0;
    bool exclusive = !inclusive && !text.empty() && text.back() == '<';
    if (!inclusive && !exclusive)
        return false;
    if (!parseNumber(text.substr(0, text.size() - (inclusive ? 2 : 1)), c.min))
        return false;
    c.hasMin = true;
    c.minInclusive = inclusive;
    return true;
}

// "<=NUM", "<NUM", ">=NUM" or ">NUM" behind x.
bool parseBoundSuffix(const std::string& text, Constraint& c)
{
    if (text.empty() || (text[0] != '<' && text[0] != '>'))
        return false;
    bool upper = text[0] == '<';
    bool inclusive = text.size() >= 2 && text[1] == '=';
    double value = 0;
    if (!parseNumber(text.substr(inclusive ? 2 : 1), value))
        return false;
    if (upper) {
        if (c.hasMax)
            return false;
        c.hasMax = true;
        c.max = value;
        c.maxInclusive = inclusive;
    } else {
        if (c.hasMin)
            return false;
        c.hasMin = true;
        c.min = value;
        c.minInclusive = inclusive;
    }
    return true;
}

bool parseRange(const std::string& text, Constraint& c)
{
    std::size_t x = text.find('x');
    if (x == std::string::npos || text.find('x', x + 1) != std::string::npos)
        return false;
    std::string before = text.substr(0, x);
    std::string after = text.substr(x + 1);
    if (!before.empty() && !parseLowerPrefix(before, c))
        return false;
    if (!after.empty() && !parseBoundSuffix(after, c))
        return false;
    return c.hasMin || c.hasMax;
}

bool parseChoices(const std::string& text, Constraint& c)
{
    std::string inner = trimmed(text);
    if (inner.size() < 2 || inner.front() != '(' || inner.back() != ')')
        return false;
    inner = inner.substr(1, inner.size() - 2);
    std::size_t begin = 0;
    while (true) {
        std::size_t comma = inner.find(',', begin);
        std::string choice = trimmed(
            inner.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (choice.empty())
            return false;
        c.choices.push_back(choice);
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    return true;
}

std::string quotedValue(const std::string& value)
{
    return "\"" + value + "\"";
}

const std::string* lookup(const std::map<std::string, std::string>& map, const std::string& key)
{
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

Widget parseWidget(const std::string& text)
{
    Widget widget;
    std::string name = trimmed(text);
    std::string argument;
    std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        argument = name.substr(dot + 1);
        name = name.substr(0, dot);
    }
    if (name == "slider" || name == "spin") {
        widget.kind = name == "slider" ? WidgetKind::Slider : WidgetKind::Spin;
        double step = 0;
        if (parseNumber(argument, step) && step > 0)
            widget.step = step;
    } else if (name == "radio") {
        widget.kind = WidgetKind::Radio;
    }
    return widget;
}

Constraint parseConstraint(const std::string& text)
{
    Constraint c;
    c.text = trimmed(text);
    if (c.text.empty())
        return c;
    Constraint parsed;
    parsed.text = c.text;
    if (parseChoices(c.text, parsed)) {
        parsed.kind = Constraint::Kind::Choices;
        return parsed;
    }
    parsed = Constraint();
    parsed.text = c.text;
    if (parseRange(withoutSpaces(c.text), parsed) &&
        (!parsed.hasMin || !parsed.hasMax || parsed.min <= parsed.max)) {
        parsed.kind = Constraint::Kind::Range;
        return parsed;
    }
    c.kind = Constraint::Kind::Unknown;
    return c;
}

std::string checkValue(const std::string& name, const Constraint& c, const std::string& value)
{
    if (c.kind == Constraint::Kind::Choices) {
        for (const auto& choice : c.choices)
            if (choice == value)
                return "";
        return name + ": " + quotedValue(value) + " is not one of " + c.text;
    }
    if (c.kind != Constraint::Kind::Range)
        return "";
    double number = 0;
    if (!parseNumber(value, number))
        return name + ": " + quotedValue(value) + " is not a number (" + c.text + ")";
    bool whole_bounds = (!c.hasMin || isWholeNumber(c.min)) && (!c.hasMax || isWholeNumber(c.max));
    if (whole_bounds && !isIntegerText(value))
        return name + ": " + value + " is not a whole number (" + c.text + ")";
    bool below = c.hasMin && (c.minInclusive ? number < c.min : number <= c.min);
    bool above = c.hasMax && (c.maxInclusive ? number > c.max : number >= c.max);
    if (below || above)
        return name + ": " + value + " is outside " + c.text;
    return "";
}

std::vector<ParameterControl>
declareControls(const std::vector<std::string>& parameter_names,
                const std::map<std::string, std::string>& profile,
                const std::map<std::string, std::string>& widget_set,
                const std::map<std::string, std::string>& constraint_set)
{
    std::vector<ParameterControl> controls;
    for (const auto& name : parameter_names) {
        ParameterControl control;
        control.name = name;
        const std::string* widget = lookup(profile, "conf.__widget__." + name);
        if (!widget)
            widget = lookup(widget_set, name);
        const std::string* constraint = lookup(profile, "conf.__constraints__." + name);
        if (!constraint)
            constraint = lookup(constraint_set, name);
        control.widget = parseWidget(widget ? *widget : "text");
        control.constraint = parseConstraint(constraint ? *constraint : "");
        bool ranged = control.constraint.kind == Constraint::Kind::Range &&
            control.constraint.hasMin && control.constraint.hasMax;
        if ((control.widget.kind == WidgetKind::Slider && !ranged) ||
            (control.widget.kind == WidgetKind::Radio &&
             control.constraint.kind != Constraint::Kind::Choices))
            control.widget.kind = WidgetKind::Text;
        controls.push_back(control);
    }
    return controls;
}

const char* widgetName(WidgetKind kind)
{
    switch (kind) {
    case WidgetKind::Slider:
        return "slider";
    case WidgetKind::Spin:
        return "spin";
    case WidgetKind::Radio:
        return "radio";
    case WidgetKind::Text:
        break;
    }
    return "text";
}

} // namespace tune
