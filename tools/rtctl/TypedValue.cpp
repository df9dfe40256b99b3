#include "TypedValue.h"

#include "Utf8.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rtctl {

namespace {

[[noreturn]] void refuse(const std::string& where, const std::string& why)
{
    throw ValueError(where + ": " + why);
}

bool isIntegral(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Short:
    case TypeKind::UShort:
    case TypeKind::Long:
    case TypeKind::ULong:
    case TypeKind::LongLong:
    case TypeKind::ULongLong:
    case TypeKind::Octet:
        return true;
    default:
        return false;
    }
}

void integerRange(TypeKind kind, long double& low, long double& high)
{
    switch (kind) {
    case TypeKind::Short:
        low = std::numeric_limits<std::int16_t>::min();
        high = std::numeric_limits<std::int16_t>::max();
        return;
    case TypeKind::UShort:
        low = 0;
        high = std::numeric_limits<std::uint16_t>::max();
        return;
    case TypeKind::Long:
        low = std::numeric_limits<std::int32_t>::min();
        high = std::numeric_limits<std::int32_t>::max();
        return;
    case TypeKind::ULong:
        low = 0;
        high = std::numeric_limits<std::uint32_t>::max();
        return;
    case TypeKind::LongLong:
        low = static_cast<long double>(std::numeric_limits<std::int64_t>::min());
        high = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
        return;
    case TypeKind::Octet:
        low = 0;
        high = 255;
        return;
    default:
        low = 0;
        high = static_cast<long double>(std::numeric_limits<std::uint64_t>::max());
        return;
    }
}

std::string rangeText(TypeKind kind)
{
    long double low, high;
    integerRange(kind, low, high);
    if (kind == TypeKind::ULongLong)
        return "0 to 18446744073709551615";
    if (kind == TypeKind::LongLong)
        return "-9223372036854775808 to 9223372036854775807";
    return std::to_string(static_cast<long long>(low)) + " to " +
        std::to_string(static_cast<long long>(high));
}

Json integerFromText(const TypeSpec& type, const std::string& text, const std::string& where)
{
    const std::string kind = typeName(type);
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t digits = (negative || (!text.empty() && text[0] == '+')) ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
        refuse(where, "\"" + text + "\" is not an integer (" + kind + ")");
    errno = 0;
    if (negative) {
        long long value = std::strtoll(text.c_str(), nullptr, 10);
        long double low, high;
        integerRange(type.kind, low, high);
        if (errno == ERANGE || static_cast<long double>(value) < low)
            refuse(where,
                   text + " is out of range for " + kind + " (" + rangeText(type.kind) + ")");
        return value;
    }
    unsigned long long value = std::strtoull(text.c_str() + digits, nullptr, 10);
    long double low, high;
    integerRange(type.kind, low, high);
    if (errno == ERANGE || static_cast<long double>(value) > high)
        refuse(where, text + " is out of range for " + kind + " (" + rangeText(type.kind) + ")");
    return value;
}

Json floatFromDouble(const TypeSpec& type, double value, const std::string& where,
                     const std::string& text)
{
    // What rounds to the largest float is a float (its shortest text, as
    // print shows it, is above the largest float); halfway beyond is not.
    constexpr double kBeyondFloat = 0x1.ffffffp127;
    if (type.kind == TypeKind::Float && std::isfinite(value) && std::fabs(value) >= kBeyondFloat)
        refuse(where, text + " is out of range for float");
    if (type.kind == TypeKind::Float)
        return static_cast<double>(static_cast<float>(value));
    return value;
}

Json floatFromText(const TypeSpec& type, const std::string& text, const std::string& where)
{
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (!text.empty() && text[0] == '+')
        ++begin;
    auto result = std::from_chars(begin, end, value);
    if (text.empty() || result.ec == std::errc::invalid_argument || result.ptr != end)
        refuse(where, "\"" + text + "\" is not a number (" + typeName(type) + ")");
    if (result.ec == std::errc::result_out_of_range)
        refuse(where, text + " is out of range for " + typeName(type));
    if (!std::isfinite(value))
        refuse(where, text + " is not a finite number");
    return floatFromDouble(type, value, where, text);
}

Json enumFromName(const TypeSpec& type, const std::string& name, const std::string& where)
{
    std::string names;
    for (const std::string& e : type.enumerators) {
        if (e == name)
            return name;
        names += (names.empty() ? "" : ", ") + e;
    }
    refuse(where, "\"" + name + "\" is not one of " + typeName(type) + " (" + names + ")");
}

std::string codePointName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

Json stringFromText(const std::string& text, const std::string& where)
{
    if (text.find('\0') != std::string::npos)
        refuse(where, "a string cannot hold a NUL character");
    return text;
}

// Wide characters travel as single UTF-16 units: the basic multilingual
// plane, nothing beyond.
Json wideFromText(const TypeSpec& type, const std::string& text, const std::string& where)
{
    std::u32string points;
    if (!utf8CodePoints(text, points))
        refuse(where, "the text is not UTF-8 (" + typeName(type) + ")");
    if (type.kind == TypeKind::WChar && points.size() != 1)
        refuse(where, "\"" + text + "\" is not one character");
    for (char32_t c : points) {
        if (c > 0xFFFF)
            refuse(where,
                   codePointName(c) + " is beyond what a " + typeName(type) +
                       " carries (U+0000 to U+FFFF)");
        if (c == 0 && type.kind == TypeKind::WString)
            refuse(where, "a wstring cannot hold U+0000");
    }
    return text;
}

std::vector<std::string> splitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t begin = 0;
    while (true) {
        std::size_t comma = text.find(',', begin);
        std::string part = text.substr(begin, comma == std::string::npos ? comma : comma - begin);
        // Spaces around the commas are the operator's layout.
        std::size_t first = part.find_first_not_of(' ');
        std::size_t last = part.find_last_not_of(' ');
        parts.push_back(first == std::string::npos ? "" : part.substr(first, last - first + 1));
        if (comma == std::string::npos)
            return parts;
        begin = comma + 1;
    }
}

void checkLength(const TypeSpec& type, std::size_t length, const std::string& where)
{
    if (type.kind == TypeKind::Array && length != type.bound)
        refuse(where,
               typeName(type) + " takes exactly " + std::to_string(type.bound) + " elements, not " +
                   std::to_string(length));
    if (type.kind == TypeKind::Sequence && type.bound != 0 && length > type.bound)
        refuse(where,
               typeName(type) + " takes at most " + std::to_string(type.bound) + " elements, not " +
                   std::to_string(length));
}

Json parseJsonText(const std::string& text, const std::string& where)
{
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        refuse(where, std::string("not JSON (") + e.what() + ")");
    }
}

bool isTimeStamp(const Field& field)
{
    return field.type->kind == TypeKind::Struct && field.type->repoId == "IDL:RTC/Time:1.0";
}

// Numbers in the shortest text that reads back to the same value.
template <class T>
std::string shortest(T value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string jsonNumber(const TypeSpec& type, const Json& value)
{
    const double d = value.get<double>();
    if (!std::isfinite(d))
        return "null"; // JSON has no infinities; text output shows them
    if (d == 0 && std::signbit(d))
        return "-0.0"; // "-0" would read back as the integer 0
    std::string text = type.kind == TypeKind::Float ? shortest(static_cast<float>(d)) : shortest(d);
    return text;
}

void appendJson(const TypeSpec& type, const Json& value, std::string& out)
{
    switch (type.kind) {
    case TypeKind::Float:
    case TypeKind::Double:
        out += value.is_number() ? jsonNumber(type, value) : value.dump();
        return;
    case TypeKind::Sequence:
    case TypeKind::Array: {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0)
                out += ',';
            appendJson(*type.element, value[i], out);
        }
        out += ']';
        return;
    }
    case TypeKind::Struct: {
        out += '{';
        bool first = true;
        for (const Field& field : type.fields) {
            if (!first)
                out += ',';
            first = false;
            out += Json(field.name).dump() + ':';
            appendJson(*field.type, value.at(field.name), out);
        }
        out += '}';
        return;
    }
    default:
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
}

} // namespace

Json parseValueText(const TypeSpec& type, const std::string& text)
{
    const std::string where = "value";
    if (isIntegral(type.kind))
        return integerFromText(type, text, where);
    switch (type.kind) {
    case TypeKind::Float:
    case TypeKind::Double:
        return floatFromText(type, text, where);
    case TypeKind::Boolean:
        if (text == "true" || text == "1")
            return true;
        if (text == "false" || text == "0")
            return false;
        refuse(where, "\"" + text + "\" is not a boolean (true, false, 1 or 0)");
    case TypeKind::Char:
        if (text.size() != 1)
            refuse(where, "\"" + text + "\" is not one character");
        return text;
    case TypeKind::String:
        return stringFromText(text, where);
    case TypeKind::WChar:
    case TypeKind::WString:
        return wideFromText(type, text, where);
    case TypeKind::Enum:
        return enumFromName(type, text, where);
    case TypeKind::Sequence:
    case TypeKind::Array: {
        if (!text.empty() && text[0] == '[')
            return checkJson(type, parseJsonText(text, where), where);
        Json list = Json::array();
        std::vector<std::string> parts = splitCommas(text);
        checkLength(type, parts.size(), where);
        for (std::size_t i = 0; i < parts.size(); ++i)
            list.push_back(parseValueText(*type.element, parts[i]));
        return list;
    }
    case TypeKind::Struct:
        return checkJson(type, parseJsonText(text, where), where);
    default: {
        std::string part = unsupportedPart(type);
        refuse(where, "rtctl cannot convert values of " + (part.empty() ? typeName(type) : part));
    }
    }
}

Json checkJson(const TypeSpec& type, const Json& value, const std::string& where)
{
    if (isIntegral(type.kind)) {
        if (value.is_number_integer())
            return integerFromText(type, value.dump(), where);
        if (value.is_string())
            return integerFromText(type, value.get<std::string>(), where);
        refuse(where, value.dump() + " is not an integer (" + typeName(type) + ")");
    }
    switch (type.kind) {
    case TypeKind::Float:
    case TypeKind::Double:
        if (value.is_number())
            return floatFromDouble(type, value.get<double>(), where, value.dump());
        if (value.is_string())
            return floatFromText(type, value.get<std::string>(), where);
        refuse(where, value.dump() + " is not a number (" + typeName(type) + ")");
    case TypeKind::Boolean:
        if (value.is_boolean())
            return value;
        refuse(where, value.dump() + " is not a boolean");
    case TypeKind::Char:
        if (value.is_string() && value.get<std::string>().size() == 1)
            return value;
        refuse(where, value.dump() + " is not one character");
    case TypeKind::String:
        if (value.is_string())
            return stringFromText(value.get<std::string>(), where);
        refuse(where, value.dump() + " is not a string");
    case TypeKind::WChar:
        if (value.is_string())
            return wideFromText(type, value.get<std::string>(), where);
        refuse(where, value.dump() + " is not one character");
    case TypeKind::WString:
        if (value.is_string())
            return wideFromText(type, value.get<std::string>(), where);
        refuse(where, value.dump() + " is not a string");
    case TypeKind::Enum:
        if (value.is_string())
            return enumFromName(type, value.get<std::string>(), where);
        refuse(where, value.dump() + " is not an enumerator name of " + typeName(type));
    case TypeKind::Sequence:
    case TypeKind::Array: {
        if (!value.is_array())
            refuse(where, typeName(type) + " takes a JSON array, not " + value.dump());
        checkLength(type, value.size(), where);
        Json list = Json::array();
        for (std::size_t i = 0; i < value.size(); ++i)
            list.push_back(
                checkJson(*type.element, value[i], where + "[" + std::to_string(i) + "]"));
        return list;
    }
    case TypeKind::Struct: {
        if (!value.is_object())
            refuse(where, typeName(type) + " takes a JSON object, not " + value.dump());
        for (auto it = value.begin(); it != value.end(); ++it) {
            bool known = false;
            for (const Field& field : type.fields)
                known = known || field.name == it.key();
            if (!known)
                refuse(where, typeName(type) + " has no field " + it.key());
        }
        Json object = Json::object();
        for (const Field& field : type.fields) {
            const std::string inner = where + "." + field.name;
            if (value.contains(field.name))
                object[field.name] = checkJson(*field.type, value.at(field.name), inner);
            else if (isTimeStamp(field))
                object[field.name] = Json{{"sec", 0}, {"nsec", 0}};
            else
                refuse(where, typeName(type) + " needs field " + field.name);
        }
        return object;
    }
    default: {
        std::string part = unsupportedPart(type);
        refuse(where, "rtctl cannot convert values of " + (part.empty() ? typeName(type) : part));
    }
    }
}

std::string formatText(const TypeSpec& type, const Json& value)
{
    switch (type.kind) {
    case TypeKind::Float:
        return shortest(static_cast<float>(value.get<double>()));
    case TypeKind::Double:
        return shortest(value.get<double>());
    case TypeKind::String:
    case TypeKind::Char:
    case TypeKind::WChar:
    case TypeKind::WString:
    case TypeKind::Enum:
        return value.get<std::string>();
    case TypeKind::Sequence:
    case TypeKind::Array:
    case TypeKind::Struct:
        return formatJson(type, value);
    default:
        return value.dump();
    }
}

std::string formatJson(const TypeSpec& type, const Json& value)
{
    std::string out;
    appendJson(type, value, out);
    return out;
}

} // namespace rtctl
