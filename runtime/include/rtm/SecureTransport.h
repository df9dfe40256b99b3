// TLS on the ORB's endpoints, chosen by the middleware's rtc.conf keys
// (corba.ssl.certificate_authority_file, corba.ssl.key_file,
// corba.ssl.key_file_password) and a few of this runtime's own
// (corba.ssl.key_file_password_file, corba.ssl.crl_file, corba.ssl.mode,
// corba.ssl.change_subjects).
// With none of them set the ORB speaks plain IIOP as it always did.
#pragma once

#include <coil/Properties.h>

#include <omniORB4/CORBA.h>

#include <string>
#include <utility>
#include <vector>

namespace RTC {
namespace tls {

enum class Mode {
    Plain, // no TLS key set
    TlsOnly, // only TLS endpoints; plain peers are refused
    TlsAndPlain // both, for a fleet moving over to TLS
};

struct Settings {
    Mode mode = Mode::Plain;
    std::string caFile; // the fleet's authority (PEM)
    std::string keyFile; // this program's key and certificate (PEM, one file)
    std::string crlFile; // revoked certificates (PEM); "" for none
    std::string password; // of the key file; never logged
    // Common names that may change components (corba.ssl.change_subjects);
    // "" lets every peer of the fleet change them.
    std::string changeSubjects;
    bool on() const { return mode != Mode::Plain; }
};

// The environment variable a key password may come from.
constexpr const char* kPasswordVariable = "RTM_SSL_KEY_PASSWORD";

// The settings of config. command_line_keys are the keys given on the
// command line (-o): a key password there is refused, since every user of
// the machine can read a command line. env_password is the value of
// kPasswordVariable (nullptr when unset). Problems go to problems, one line
// each, naming keys and files but never the password; fatal is set when TLS
// is asked for but cannot be set up (the program must not fall back to plain).
Settings settingsFrom(const coil::Properties& config,
                      const std::vector<std::string>& command_line_keys, const char* env_password,
                      std::vector<std::string>& problems, bool& fatal);

// The ORB arguments for settings, from those of a plain ORB: every
// -ORBendPoint giop:tcp:HOST:PORT becomes giop:ssl:HOST:PORT (TLS only) or
// is kept with a giop:ssl:HOST: beside it (TLS and plain); transport rules
// that refuse plain peers (or allow both) are added unless args has its own.
std::vector<std::string> orbArguments(const Settings& settings,
                                      const std::vector<std::string>& args);

// A naming service address as --ns and RTCTL_NS take it: "HOST[:PORT]",
// "corbaloc:iiop:HOST:PORT[/Key]" or "corbaloc:ssliop:HOST:PORT[/Key]".
struct NameServiceAddress {
    std::string hostPort; // "HOST:PORT" (2809 when none was given)
    bool tls = false; // given as ssliop
};
// False when text is a corbaloc of another protocol or has no host.
bool parseNameServiceAddress(const std::string& text, NameServiceAddress& out);

// A naming service's corbaloc as the ORB of settings can reach it: a
// missing object key becomes /NameService, and with TLS only an iiop
// address is reached over ssliop (the ORB makes no plain connections).
std::string reachableLocation(const Settings& settings, const std::string& corbaloc);

// ORB arguments split at white space; double quotes keep a value with
// spaces together (-ORBserverTransportRule "* ssl").
std::vector<std::string> splitOrbArguments(const std::string& text);

// Hands settings to omniORB's TLS transport; call before ORB_init. Returns
// false with a line in problem when a file cannot be used. Plain settings
// do nothing.
bool prepareOrb(const Settings& settings, std::string& problem);

// With corba.ssl.change_subjects set, requests that change something from
// any other certificate get NO_PERMISSION. Call after ORB_init, before the
// root POA opens the endpoints.
void guardChanges(const Settings& settings);

// The TLS transport's notice at ORB start that it is not configured, which
// a plain ORB does not need to show.
bool isPlainOrbNotice(const std::string& message);

// The settings of the tools (rtctl, skyplan-tune, benchmarks): the rtc.conf
// style file conf_file, else the one named by $RTCTL_CONF, else plain.
Settings toolSettings(const std::string& conf_file, std::vector<std::string>& problems,
                      bool& fatal);

} // namespace tls
} // namespace RTC
