#include "VerbOptions.h"

#include "VerbTable.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace rtctl {

std::pair<std::string, std::string> parseProperty(const std::string& text)
{
    std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError("--property takes key=value, not \"" + text + "\"");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

double parseNumber(const std::string& option, const std::string& text, double minimum,
                   double maximum, bool integral)
{
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= minimum && value <= maximum) ||
        (integral && value != static_cast<double>(static_cast<long long>(value)))) {
        std::ostringstream range;
        range.precision(12);
        range << option << " takes " << (integral ? "a whole number" : "a number") << " from "
              << minimum << " to " << maximum << ", not \"" << text << "\"";
        throw UsageError(range.str());
    }
    return value;
}

const std::string& optionValue(const std::vector<std::string>& args, std::size_t& i)
{
    if (i + 1 == args.size())
        throw UsageError(args[i] + " needs a value");
    return args[++i];
}

bool takePropertyOption(const std::vector<std::string>& args, std::size_t& i, Properties& overrides)
{
    if (args[i] == "--property" || args[i] == "-p") {
        if (i + 1 == args.size())
            throw UsageError(args[i] + " needs key=value");
        overrides.push_back(parseProperty(args[++i]));
        return true;
    }
    if (args[i].compare(0, 11, "--property=") == 0) {
        overrides.push_back(parseProperty(args[i].substr(11)));
        return true;
    }
    return false;
}

Properties withOverrides(Properties properties, const Properties& overrides)
{
    for (const auto& entry : overrides) {
        auto same_key = [&](const std::pair<std::string, std::string>& p) {
            return p.first == entry.first;
        };
        properties.erase(std::remove_if(properties.begin(), properties.end(), same_key),
                         properties.end());
        properties.push_back(entry);
    }
    return properties;
}

} // namespace rtctl
