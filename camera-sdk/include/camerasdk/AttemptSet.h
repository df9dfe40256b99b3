#pragma once
// A set of attempt numbers (0-based) as a rig file scripts them: "3",
// "0-5", "2-" (from 2 on), "all", or a comma-separated list of these.

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace skyplan {

class AttemptSet {
public:
    // False, with the set unchanged, when the text is not such a list.
    bool parse(const std::string& text);
    bool contains(long attempt) const;
    bool empty() const { return m_ranges.empty(); }

private:
    std::vector<std::pair<long, long>> m_ranges; // inclusive bounds
};

} // namespace skyplan
