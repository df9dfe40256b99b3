#include <client/ComponentPath.h>
#include <client/SystemProfile.h>

#include <sstream>

namespace client {

std::string callText(const ProfileCall& call)
{
    std::string text =
        call.componentPath + ":" + call.port + " " + call.instance + " " + call.operation;
    if (call.hasArgument)
        text += " " + std::to_string(call.argument);
    return text;
}

bool parseCallText(const std::string& text, ProfileCall& call, std::string& problem)
{
    call = ProfileCall{};
    std::istringstream split(text);
    std::vector<std::string> words;
    for (std::string word; split >> word;)
        words.push_back(word);
    if (words.size() != 3 && words.size() != 4) {
        problem = "a call is \"COMP:PORT INSTANCE OPERATION [INTEGER]\", not \"" + text + "\"";
        return false;
    }
    if (!splitPortSpec(words[0], call.componentPath, call.port)) {
        problem = "\"" + words[0] + "\" is not COMP:PORT";
        return false;
    }
    call.instance = words[1];
    call.operation = words[2];
    if (words.size() == 4) {
        call.hasArgument = true;
        if (!parseInt32(words[3], call.argument)) {
            problem = "\"" + words[3] + "\" is not a 32-bit integer";
            return false;
        }
    }
    return true;
}

std::string componentSpec(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('/') == std::string::npos)
        return path;
    return "/" + path;
}

std::string pathUriFromListing(const std::string& listing_path)
{
    return !listing_path.empty() && listing_path[0] == '/' ? listing_path.substr(1) : listing_path;
}

std::string expandHost(const std::string& path, const std::string& host)
{
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 1 < path.size() && path[i + 1] == 'h') {
            out += host;
            ++i;
        } else {
            out += path[i];
        }
    }
    return out;
}

void expandHost(SystemProfile& profile, const std::string& host)
{
    for (auto& component : profile.components)
        component.path = expandHost(component.path, host);
    for (auto& connection : profile.connections) {
        connection.source.componentPath = expandHost(connection.source.componentPath, host);
        connection.target.componentPath = expandHost(connection.target.componentPath, host);
    }
    for (auto& path : profile.activation)
        path = expandHost(path, host);
    for (auto& call : profile.calls)
        call.componentPath = expandHost(call.componentPath, host);
}

const ProfileComponent* findComponent(const SystemProfile& profile, const std::string& path)
{
    for (const auto& component : profile.components)
        if (component.path == path)
            return &component;
    return nullptr;
}

} // namespace client
