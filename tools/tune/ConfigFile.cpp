#include "ConfigFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace tune {

std::string configFileProblem(const ParameterValues& values)
{
    for (const auto& [name, value] : values) {
        bool blank_edge = !value.empty() &&
            (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
             value.back() == '\t');
        if (blank_edge || (!value.empty() && value.back() == '\\') ||
            value.find_first_of("\r\n") != std::string::npos)
            return name + ": the value \"" + value +
                "\" cannot be written to a configuration file as it is";
        if (name.find_first_of(" \t:=#!\r\n") != std::string::npos)
            return "the parameter name \"" + name + "\" cannot be written to a configuration file";
    }
    return "";
}

std::string configFileText(const std::string& component, const std::string& saved_at,
                           const ParameterValues& values)
{
    std::string text =
        "# " + component + ": configuration saved by skyplan-tune at " + saved_at + "\n";
    for (const auto& [name, value] : values)
        text += "conf.default." + name + ": " + value + "\n";
    return text;
}

std::string utcTimestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

std::string writeFileAtomically(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return "cannot write " + temporary + ": " + std::strerror(errno);
        out << text;
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return "cannot write " + temporary;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return "cannot replace " + path + ": " + reason;
    }
    return "";
}

} // namespace tune
