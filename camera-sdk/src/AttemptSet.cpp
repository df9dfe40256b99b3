#include "camerasdk/AttemptSet.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace skyplan {

namespace {

bool parseNumber(const std::string& text, long& value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

bool parseRange(const std::string& item, std::pair<long, long>& range)
{
    if (item == "all") {
        range = {0, LONG_MAX};
        return true;
    }
    const auto dash = item.find('-');
    if (dash == std::string::npos) {
        if (!parseNumber(item, range.first))
            return false;
        range.second = range.first;
        return true;
    }
    if (!parseNumber(item.substr(0, dash), range.first))
        return false;
    const std::string upper = item.substr(dash + 1);
    if (upper.empty()) {
        range.second = LONG_MAX;
        return true;
    }
    return parseNumber(upper, range.second) && range.second >= range.first;
}

} // namespace

bool AttemptSet::parse(const std::string& text)
{
    std::vector<std::pair<long, long>> ranges;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::pair<long, long> range;
        if (!parseRange(item, range))
            return false;
        ranges.push_back(range);
    }
    if (ranges.empty())
        return false;
    m_ranges.insert(m_ranges.end(), ranges.begin(), ranges.end());
    return true;
}

bool AttemptSet::contains(long attempt) const
{
    for (const auto& range : m_ranges)
        if (attempt >= range.first && attempt <= range.second)
            return true;
    return false;
}

} // namespace skyplan
