// Who may change a component: with corba.ssl.change_subjects set, only the
// certificates named there may call operations that change something
// (lifecycle, configuration, connections, service setters, data-port
// writes); everyone the TLS handshake let in may still read (profiles,
// getters). Plain text, no ORB, so it is tested alone.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace RTC {
namespace tls {

// Whether an IDL operation changes anything: everything but the getters
// ("get_...", "Get..."), the "is_..." queries and the ORB's own "_..."
// operations. An operation nobody listed counts as a change.
bool changesState(const std::string& operation);

// The common name of a subject as OpenSSL writes it on one line
// ("/O=Skyplan fleet/OU=host/CN=vehicle-a" -> "vehicle-a"); "" without one.
std::string commonName(const std::string& subject);

class ChangeRights {
public:
    ChangeRights() = default;
    // Common names, comma-separated; "*" lets every peer change things.
    explicit ChangeRights(const std::string& list);
    // False when no list was given: every peer may change things.
    bool restricted() const { return m_restricted; }
    bool allows(const std::string& common_name) const;
    const std::vector<std::string>& names() const { return m_names; }

private:
    bool m_restricted = false;
    bool m_everyone = false;
    std::vector<std::string> m_names;
};

// At most one line per subject a minute; forgets subjects not seen for a
// minute once it holds many, so it cannot grow without bound.
class RefusalLines {
public:
    bool shouldReport(const std::string& subject, std::chrono::steady_clock::time_point now);

private:
    std::mutex m_mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> m_last;
};

} // namespace tls
} // namespace RTC
