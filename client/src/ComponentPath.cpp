#include <client/ComponentPath.h>

#include <cerrno>
#include <cstdlib>

namespace client {

std::string withDefaultPort(const std::string& address)
{
    std::size_t bracket = address.rfind(']');
    std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
        return address + ":2809";
    return address;
}

bool parseComponentPath(const std::string& spec, const std::string& default_ns, ComponentPath& out)
{
    out = ComponentPath{};
    if (spec.empty() || spec == "/")
        return false;
    std::string rest = spec;
    out.nameServer = withDefaultPort(default_ns);
    if (rest[0] == '/') {
        std::size_t slash = rest.find('/', 1);
        if (slash == std::string::npos || slash == 1 || slash + 1 == rest.size())
            return false;
        out.nameServer = withDefaultPort(rest.substr(1, slash - 1));
        rest = rest.substr(slash + 1);
    }
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.empty())
        return false;
    if (rest.find('/') == std::string::npos && spec[0] != '/') {
        out.shortName = true;
        std::size_t dot = rest.rfind('.');
        if (dot == std::string::npos || rest.substr(dot) != ".rtc")
            rest += ".rtc";
    }
    out.namePath = rest;
    return true;
}

bool splitPortSpec(const std::string& spec, std::string& component, std::string& port)
{
    std::size_t colon = spec.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == spec.size())
        return false;
    std::string tail = spec.substr(colon + 1);
    // A colon followed by a path belongs to the naming service address.
    if (tail.find('/') != std::string::npos)
        return false;
    component = spec.substr(0, colon);
    port = tail;
    return true;
}

bool portNameMatches(const std::string& profile_name, const std::string& wanted)
{
    if (wanted.empty())
        return false;
    if (profile_name == wanted)
        return true;
    return profile_name.size() > wanted.size() &&
        profile_name.compare(profile_name.size() - wanted.size(), wanted.size(), wanted) == 0 &&
        profile_name[profile_name.size() - wanted.size() - 1] == '.';
}

bool parseInt32(const std::string& text, std::int32_t& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    if (parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

} // namespace client
