// The checks every request passes before it reaches the component: who may
// ask (Host and Origin against the names the server listens on, or the
// token printed at start) and what a change request may hold. Plain C++, so
// the refusals are tested without a server.
#pragma once

#include "ParameterDeclaration.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tune {

// Request bodies above this are refused before they are read in full.
constexpr std::size_t kMaxBodyBytes = 16 * 1024;

struct Refusal {
    int status = 0; // 0: accepted; otherwise the HTTP status
    std::string message; // one line
    explicit operator bool() const { return status != 0; }
};

// The "host:port" names a browser may use for this server: the listen
// address, and for a loopback address also "localhost" and "127.0.0.1".
std::vector<std::string> allowedHosts(const std::string& listen_host, int port);

struct RequestOrigin {
    std::string host; // Host header
    std::string origin; // Origin header ("" when absent)
    std::string token; // X-Tune-Token header or ?token=
};

class RequestGuard {
public:
    // scheme: "http", or "https" for a page served over TLS.
    RequestGuard(std::vector<std::string> hosts, std::string token, std::string scheme = "http");

    // Reads need a known Host (a rebound DNS name does not pass) or the
    // token; changes also need the Origin of one of those names, so another
    // page in the user's browser cannot send them.
    Refusal checkRead(const RequestOrigin& request) const;
    Refusal checkChange(const RequestOrigin& request) const;

    const std::vector<std::string>& hosts() const { return m_hosts; }
    const std::string& token() const { return m_token; }

private:
    bool tokenMatches(const std::string& token) const;
    bool hostAllowed(const std::string& host) const;

    std::vector<std::string> m_hosts;
    std::string m_token;
    std::string m_scheme;
};

using ParameterValues = std::vector<std::pair<std::string, std::string>>;

// A change request: a JSON object of parameter names and values (strings or
// numbers), each a parameter of the controls and inside its constraint.
// Nothing is accepted when anything is wrong: 415 for a body that is not
// JSON, 400 for bad JSON or unknown names, 422 for values outside their
// constraint.
Refusal parseChangeRequest(const std::string& content_type, const std::string& body,
                           const std::vector<ParameterControl>& controls, ParameterValues& values);

// 32 hexadecimal digits from the system's random source.
std::string makeToken();

} // namespace tune
