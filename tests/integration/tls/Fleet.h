// Certificates for TLS tests, made by scripts/make-certs: the fleet's
// authority with a host and a tool, and the intruders (no certificate,
// self-signed, another authority, expired, revoked). Plus rtc.conf style
// files naming them, and omniNames serving TLS only with the fleet's
// certificate (Debian's omniNames with the TLS transport preloaded).
#pragma once

#include "Process.h"
#include "TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace skyplan::test {

class Fleet {
public:
    // Throws std::runtime_error when a certificate cannot be made.
    Fleet();

    const std::string& dir() const { return m_dir.path(); }
    std::string ca() const { return m_dir.file("fleet/ca.crt"); }
    std::string crl() const { return m_dir.file("fleet/crl.pem"); }
    // NAME.pem of the fleet: "127.0.0.1" (the host), "rtctl", "watcher",
    // "monitor" (a read-only laptop), "expired", "revoked"; or of the intruders: "self-signed",
    // "other-authority".
    std::string pem(const std::string& name) const;
    // An rtc.conf style file with the fleet's authority, NAME's key and
    // certificate, the revocation list, and the extra lines.
    std::string conf(const std::string& name, const std::string& extra = "") const;

private:
    TempDir m_dir;
};

class TlsNamingService {
public:
    // Throws std::runtime_error when omniNames does not come up.
    explicit TlsNamingService(const Fleet& fleet);
    ~TlsNamingService();
    TlsNamingService(const TlsNamingService&) = delete;
    TlsNamingService& operator=(const TlsNamingService&) = delete;

    int port() const { return m_port; }
    // "corbaloc:ssliop:127.0.0.1:PORT", as corba.nameservers and --ns take it.
    std::string corbaloc() const;
    // "-o", "corba.nameservers:corbaloc:ssliop:127.0.0.1:PORT".
    std::vector<std::string> componentArgs() const;
    // The stringified reference bound at path ("host.host_cxt/X0.rtc"),
    // looked up over TLS with the fleet's tool certificate; "" when not bound.
    std::string resolve(const std::string& path) const;
    std::string log() const;

private:
    const Fleet& m_fleet;
    std::unique_ptr<TempDir> m_dataDir;
    std::unique_ptr<Process> m_process;
    std::string m_config;
    int m_port = 0;
};

// Whether omniNames and the TLS transport library are on this machine.
bool tlsNamingServiceAvailable(std::string& why);

} // namespace skyplan::test
