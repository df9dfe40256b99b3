// What the data-port verbs' options share: --property entries, bounded
// numbers and option values, each refused in one line when it does not read.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rtctl {

using Properties = std::vector<std::pair<std::string, std::string>>;

// The bounds of inject's and dump's options: a day of waiting, a hundred
// million records, a million records a second, an hour of lingering (more
// than any reader's cycle; it also keeps the wait finite).
constexpr double kMaxTimeoutSeconds = 86400;
constexpr double kMaxRecordCount = 1e8;
constexpr double kMaxRate = 1e6;
constexpr double kMaxLinger = 3600;

// "key=value" of a --property argument.
std::pair<std::string, std::string> parseProperty(const std::string& text);

// A number option within [minimum, maximum]; whole numbers only when
// integral. Anything else (NaN, 1e308, a count of 2.5) is refused in one
// line rather than overflowing a deadline or a counter.
double parseNumber(const std::string& option, const std::string& text, double minimum,
                   double maximum, bool integral = false);

// The value after the option at args[i]; i moves onto it.
const std::string& optionValue(const std::vector<std::string>& args, std::size_t& i);

// Takes a --property key=value (or --property=key=value) at args[i] into
// `overrides`, moving i past it; false when args[i] is not one.
bool takePropertyOption(const std::vector<std::string>& args, std::size_t& i,
                        Properties& overrides);

// The properties with each override replacing the entry of its key.
Properties withOverrides(Properties properties, const Properties& overrides);

} // namespace rtctl
