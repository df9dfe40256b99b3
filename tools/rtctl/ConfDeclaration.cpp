#include "ConfDeclaration.h"

#include "TypedValue.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace rtctl {

namespace {

std::string trim(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (true) {
        std::size_t at = text.find(separator, begin);
        parts.push_back(trim(text.substr(begin, at == std::string::npos ? at : at - begin)));
        if (at == std::string::npos)
            return parts;
        begin = at + 1;
    }
}

// The middleware's C++ type names as the value types rtctl checks.
bool scalarType(const std::string& name, TypeSpec& type)
{
    static const std::map<std::string, TypeKind> kinds = {
        {"short", TypeKind::Short},        {"unsigned short", TypeKind::UShort},
        {"int", TypeKind::Long},           {"unsigned int", TypeKind::ULong},
        {"long", TypeKind::LongLong},      {"unsigned long", TypeKind::ULongLong},
        {"long long", TypeKind::LongLong}, {"unsigned long long", TypeKind::ULongLong},
        {"float", TypeKind::Float},        {"double", TypeKind::Double},
        {"bool", TypeKind::Boolean},       {"char", TypeKind::Char},
        {"string", TypeKind::String},      {"std::string", TypeKind::String},
    };
    auto found = kinds.find(name);
    if (found == kinds.end())
        return false;
    type.kind = found->second;
    return true;
}

struct Range {
    bool hasMin = false, hasMax = false;
    bool minInclusive = true, maxInclusive = true;
    double min = 0, max = 0;
};

bool number(const std::string& text, double& value)
{
    const std::string t = trim(text);
    auto result = std::from_chars(t.data(), t.data() + t.size(), value);
    return !t.empty() && result.ec == std::errc() && result.ptr == t.data() + t.size() &&
        std::isfinite(value);
}

// "x<N", "x<=N", "x>N", "x>=N", "N<=x", "A<=x<=B" (any of < and <=).
bool parseRange(const std::string& text, Range& range)
{
    std::string t;
    for (char c : text)
        if (c != ' ')
            t += c;
    std::size_t x = t.find('x');
    if (x == std::string::npos || t.find('x', x + 1) != std::string::npos)
        return false;
    std::string left = t.substr(0, x), right = t.substr(x + 1);
    auto bound = [](const std::string& side, bool before, Range& r) {
        if (side.empty())
            return true;
        // before x: "A<=" (min) or "A>=" (max); after x: "<=B" (max) or ">=B" (min)
        std::string op, num;
        if (before) {
            std::size_t at = side.find_first_of("<>");
            if (at == std::string::npos)
                return false;
            num = side.substr(0, at);
            op = side.substr(at);
        } else {
            std::size_t at = side.find_first_not_of("<>=");
            if (at == std::string::npos || at == 0)
                return false;
            op = side.substr(0, at);
            num = side.substr(at);
        }
        double value = 0;
        if (!number(num, value))
            return false;
        const bool inclusive = op.size() == 2 && op[1] == '=';
        if (op != "<" && op != "<=" && op != ">" && op != ">=")
            return false;
        const bool is_min = before ? op[0] == '<' : op[0] == '>';
        if (is_min) {
            if (r.hasMin)
                return false;
            r.hasMin = true;
            r.min = value;
            r.minInclusive = inclusive;
        } else {
            if (r.hasMax)
                return false;
            r.hasMax = true;
            r.max = value;
            r.maxInclusive = inclusive;
        }
        return true;
    };
    return (!left.empty() || !right.empty()) && bound(left, true, range) &&
        bound(right, false, range);
}

// "" when the element fits the constraint; the reason otherwise.
std::string checkConstraint(const std::string& constraint, const std::string& element,
                            bool& understood)
{
    const std::string c = trim(constraint);
    understood = true;
    if (c.size() >= 2 && c.front() == '(' && c.back() == ')') {
        for (const std::string& choice : split(c.substr(1, c.size() - 2), ','))
            if (choice == element)
                return "";
        return "\"" + element + "\" is not one of " + c;
    }
    Range range;
    if (!parseRange(c, range)) {
        understood = false;
        return "";
    }
    double value = 0;
    if (!number(element, value))
        return "\"" + element + "\" is not a number (" + c + ")";
    const bool below =
        range.hasMin && (range.minInclusive ? value < range.min : value <= range.min);
    const bool above =
        range.hasMax && (range.maxInclusive ? value > range.max : value >= range.max);
    if (below || above)
        return element + " is outside " + c;
    return "";
}

std::string reasonOf(const ValueError& e)
{
    const std::string what = e.what();
    std::size_t colon = what.find(": ");
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

} // namespace

ConfDeclaration declarationOf(const std::string& name,
                              const std::map<std::string, std::string>& profile,
                              const std::map<std::string, std::string>& type_set,
                              const std::map<std::string, std::string>& constraint_set)
{
    auto lookup = [&](const std::map<std::string, std::string>& primary, const std::string& key,
                      const std::map<std::string, std::string>& fallback) {
        auto found = primary.find(key);
        if (found != primary.end())
            return found->second;
        found = fallback.find(name);
        return found == fallback.end() ? std::string() : found->second;
    };
    ConfDeclaration declaration;
    declaration.type = trim(lookup(profile, "conf.__type__." + name, type_set));
    declaration.constraint = trim(lookup(profile, "conf.__constraints__." + name, constraint_set));
    return declaration;
}

ConfCheck checkConfValue(const std::string& name, const ConfDeclaration& declaration,
                         const std::string& value)
{
    ConfCheck check;
    std::vector<std::string> elements = {value};
    TypeSpec element_type;
    bool typed = false;
    if (!declaration.type.empty()) {
        std::string type = declaration.type;
        bool vector = false;
        for (const char* prefix : {"std::vector<", "vector<"}) {
            const std::string p = prefix;
            if (type.compare(0, p.size(), p) == 0 && type.back() == '>') {
                type = trim(type.substr(p.size(), type.size() - p.size() - 1));
                vector = true;
            }
        }
        typed = scalarType(type, element_type);
        if (!typed)
            check.unchecked = "type " + declaration.type;
        else if (vector)
            elements = split(value, ',');
    }
    for (const std::string& element : elements) {
        if (typed) {
            check.checked = true;
            try {
                Json converted = parseValueText(element_type, element);
                (void)converted;
            } catch (const ValueError& e) {
                check.problem = name + ": " + reasonOf(e) + " (declared " + declaration.type + ")";
                return check;
            }
        }
        if (!declaration.constraint.empty()) {
            bool understood = true;
            std::string problem = checkConstraint(declaration.constraint, element, understood);
            if (!understood) {
                check.unchecked += std::string(check.unchecked.empty() ? "" : " and ") +
                    "constraint " + declaration.constraint;
                break;
            }
            check.checked = true;
            if (!problem.empty()) {
                check.problem = name + ": " + problem;
                return check;
            }
        }
    }
    return check;
}

} // namespace rtctl
