// Conversion of configuration text to values by stream extraction.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace coil {

// Converts text to a value of T by stream extraction, as the middleware
// does: leading white space is skipped and the value ends where T's syntax
// ends ("12abc" gives 12). Text that starts with no value, or a value out of
// T's range, does not convert; nor does a negative number for an unsigned
// type (plain extraction would wrap it around). On failure val is left
// unchanged and false returned.
template <typename T>
bool stringTo(T& val, const char* str)
{
    if (str == nullptr)
        return false;
    std::string text(str);
    if (std::is_unsigned<T>::value) {
        std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && text[first] == '-')
            return false;
    }
    std::istringstream in(text);
    T parsed{};
    in >> parsed;
    if (in.fail())
        return false;
    val = parsed;
    return true;
}

// Strings take the text as it is.
template <>
inline bool stringTo<std::string>(std::string& val, const char* str)
{
    if (str == nullptr)
        return false;
    val = str;
    return true;
}

// The text without leading and trailing blanks, tabs and line ends.
inline std::string trim(const std::string& text)
{
    const char* space = " \t\r\n";
    std::size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos)
        return "";
    std::size_t end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

// The text trimmed as above, its ASCII letters in lower case: for words
// that are matched in any letter case, such as policy values.
inline std::string trimLower(const std::string& text)
{
    std::string word = trim(text);
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// The one reader of yes/no settings, as the middleware's: `yes` or `no` in
// any letter case, blanks around it ignored, give true or false; anything
// else gives default_value.
inline bool toBool(std::string str, std::string yes, std::string no, bool default_value = true)
{
    str = trimLower(str);
    if (str == trimLower(yes))
        return true;
    if (str == trimLower(no))
        return false;
    return default_value;
}

// Whether toBool reads str as one of its two words rather than falling back
// to the default, so a caller can report a value that is neither.
inline bool isBoolWord(const std::string& str, const std::string& yes = "YES",
                       const std::string& no = "NO")
{
    const std::string word = trimLower(str);
    return word == trimLower(yes) || word == trimLower(no);
}

// Booleans accept 1/0, true/false, yes/no, on/off (any case).
template <>
inline bool stringTo<bool>(bool& val, const char* str)
{
    if (str == nullptr)
        return false;
    std::string text;
    for (const char* p = str; *p; ++p)
        if (*p != ' ' && *p != '\t')
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (text == "1" || text == "true" || text == "yes" || text == "on") {
        val = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "no" || text == "off") {
        val = false;
        return true;
    }
    return false;
}

// Comma-separated lists: every element must convert.
template <typename T>
bool stringTo(std::vector<T>& val, const char* str)
{
    if (str == nullptr)
        return false;
    std::vector<T> parsed;
    std::string text(str);
    std::size_t begin = 0;
    while (true) {
        std::size_t end = text.find(',', begin);
        std::string item =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        T element{};
        if (!stringTo(element, item.c_str()))
            return false;
        parsed.push_back(element);
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    val = parsed;
    return true;
}

// The string helpers of the middleware's utility library.
typedef std::vector<std::string> vstring;

inline void toUpper(std::string& str)
{
    for (char& c : str)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

inline void toLower(std::string& str)
{
    for (char& c : str)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

inline void eraseHeadBlank(std::string& str)
{
    std::size_t begin = str.find_first_not_of(" \t");
    str.erase(0, begin == std::string::npos ? str.size() : begin);
}

inline void eraseTailBlank(std::string& str)
{
    std::size_t end = str.find_last_not_of(" \t");
    str.erase(end == std::string::npos ? 0 : end + 1);
}

inline void eraseBothEndsBlank(std::string& str)
{
    eraseHeadBlank(str);
    eraseTailBlank(str);
}

// Blanks at both ends removed and letters in lower case, in place; the
// result is also returned.
inline std::string normalize(std::string& str)
{
    eraseBothEndsBlank(str);
    toLower(str);
    return str;
}

// The parts of input between delimiters, blanks at their ends removed;
// ignore_empty leaves out the empty ones. An empty input has no parts.
inline vstring split(const std::string& input, const std::string& delimiter,
                     bool ignore_empty = false)
{
    vstring parts;
    if (input.empty())
        return parts;
    std::size_t begin = 0;
    while (true) {
        std::size_t end = delimiter.empty() ? std::string::npos : input.find(delimiter, begin);
        std::string part =
            input.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        eraseBothEndsBlank(part);
        if (!(ignore_empty && part.empty()))
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        begin = end + delimiter.size();
    }
    return parts;
}

// The parts joined with ", ".
inline std::string flatten(const vstring& sv)
{
    std::string joined;
    for (std::size_t i = 0; i < sv.size(); ++i)
        joined += (i == 0 ? "" : ", ") + sv[i];
    return joined;
}

// A value as text, by stream insertion.
template <typename T>
std::string otos(T n)
{
    std::ostringstream out;
    out << n;
    return out.str();
}

} // namespace coil
