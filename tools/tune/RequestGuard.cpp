#include "RequestGuard.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <random>

namespace tune {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isLoopback(const std::string& host)
{
    return host == "localhost" || host.compare(0, 4, "127.") == 0;
}

bool hasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

const ParameterControl* findControl(const std::vector<ParameterControl>& controls,
                                    const std::string& name)
{
    for (const auto& control : controls)
        if (control.name == name)
            return &control;
    return nullptr;
}

Refusal refuse(int status, std::string message)
{
    Refusal refusal;
    refusal.status = status;
    refusal.message = std::move(message);
    return refusal;
}

} // namespace

std::vector<std::string> allowedHosts(const std::string& listen_host, int port)
{
    const std::string suffix = ":" + std::to_string(port);
    std::vector<std::string> hosts{lower(listen_host) + suffix};
    if (isLoopback(listen_host)) {
        for (const char* name : {"localhost", "127.0.0.1"})
            if (std::find(hosts.begin(), hosts.end(), name + suffix) == hosts.end())
                hosts.push_back(name + suffix);
    }
    return hosts;
}

RequestGuard::RequestGuard(std::vector<std::string> hosts, std::string token, std::string scheme)
    : m_hosts(std::move(hosts))
    , m_token(std::move(token))
    , m_scheme(std::move(scheme))
{ }

bool RequestGuard::tokenMatches(const std::string& token) const
{
    if (m_token.empty() || token.size() != m_token.size())
        return false;
    unsigned char difference = 0; // the same time for every wrong token
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(token[i] ^ m_token[i]);
    return difference == 0;
}

bool RequestGuard::hostAllowed(const std::string& host) const
{
    return std::find(m_hosts.begin(), m_hosts.end(), lower(host)) != m_hosts.end();
}

Refusal RequestGuard::checkRead(const RequestOrigin& request) const
{
    if (tokenMatches(request.token) || hostAllowed(request.host))
        return {};
    return refuse(403,
                  "Host \"" + request.host + "\" is not a name this server listens on; use " +
                      m_hosts.front() + " or the token");
}

Refusal RequestGuard::checkChange(const RequestOrigin& request) const
{
    if (tokenMatches(request.token))
        return {};
    if (!hostAllowed(request.host))
        return checkRead(request);
    for (const auto& host : m_hosts)
        if (lower(request.origin) == m_scheme + "://" + host)
            return {};
    if (request.origin.empty())
        return refuse(403, "a change needs the Origin of this page or the token");
    return refuse(403, "changes from " + request.origin + " are not accepted");
}

Refusal parseChangeRequest(const std::string& content_type, const std::string& body,
                           const std::vector<ParameterControl>& controls, ParameterValues& values)
{
    values.clear();
    if (body.size() > kMaxBodyBytes)
        return refuse(413,
                      "the request is larger than " + std::to_string(kMaxBodyBytes) + " bytes");
    // Only JSON: a form another site posts cannot carry this type without asking first.
    if (lower(content_type).compare(0, 16, "application/json") != 0)
        return refuse(415, "send the values as application/json");
    nlohmann::json request;
    try {
        request = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        // Also a number too large for a double (1e400): out_of_range, not parse_error.
        std::string what = e.what();
        std::size_t colon = what.find(": ");
        return refuse(400,
                      "bad JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2)));
    }
    if (!request.is_object() || request.empty())
        return refuse(400, "bad request: expected an object of parameter names and values");
    ParameterValues parsed;
    for (auto item = request.begin(); item != request.end(); ++item) {
        const ParameterControl* control = findControl(controls, item.key());
        if (!control)
            return refuse(400, "unknown parameter " + item.key());
        std::string text;
        if (item->is_string())
            text = item->get<std::string>();
        else if (item->is_number_unsigned())
            text = std::to_string(item->get<unsigned long long>()); // not wrapped to negative
        else if (item->is_number_integer())
            text = std::to_string(item->get<long long>());
        else if (item->is_number())
            text = item->dump();
        else
            return refuse(400, item.key() + ": the value must be a string or a number");
        if (hasControlCharacter(text))
            return refuse(400, item.key() + ": the value holds a control character");
        std::string problem = checkValue(control->name, control->constraint, text);
        if (!problem.empty())
            return refuse(422, problem);
        parsed.emplace_back(item.key(), text);
    }
    values = std::move(parsed);
    return {};
}

std::string makeToken()
{
    std::random_device random;
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i)
        token += digits[random() % 16];
    return token;
}

} // namespace tune
