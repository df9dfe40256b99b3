// The TLS settings and the ORB arguments they make: plain text and lists,
// no ORB, so they are tested alone.
#include <rtm/SecureTransport.h>

#include <coil/stringutil.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace RTC {
namespace tls {

namespace {

const char* const kCaKey = "corba.ssl.certificate_authority_file";
const char* const kKeyKey = "corba.ssl.key_file";
const char* const kPasswordKey = "corba.ssl.key_file_password";
const char* const kPasswordFileKey = "corba.ssl.key_file_password_file";
const char* const kCrlKey = "corba.ssl.crl_file";
const char* const kModeKey = "corba.ssl.mode";
const char* const kPreloadKey = "manager.preload.modules";
const char* const kChangeSubjectsKey = "corba.ssl.change_subjects";

bool readable(const std::string& path)
{
    std::ifstream in(path);
    return in.good();
}

std::vector<std::string> split(const std::string& text, const std::string& separators)
{
    std::vector<std::string> items;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of(separators, begin);
        std::string item = coil::trim(
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (!item.empty())
            items.push_back(item);
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return items;
}

// The middleware's TLS module, under any of the names its rtc.conf files use.
bool isSslTransportModule(const std::string& module)
{
    std::string name = module.substr(
        module.find_last_of('/') == std::string::npos ? 0 : module.find_last_of('/') + 1);
    return name == "SSLTransport" || name == "SSLTransport.so" || name == "SSLTransport.dll";
}

bool hasOption(const std::vector<std::string>& args, const std::string& option)
{
    return std::find(args.begin(), args.end(), option) != args.end();
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "HOST:PORT" -> "HOST" (IPv6 hosts keep their brackets).
std::string hostOf(const std::string& host_port)
{
    std::size_t bracket = host_port.rfind(']');
    std::size_t colon = host_port.rfind(':');
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
        return host_port;
    return host_port.substr(0, colon);
}

} // namespace

Settings settingsFrom(const coil::Properties& config,
                      const std::vector<std::string>& command_line_keys, const char* env_password,
                      std::vector<std::string>& problems, bool& fatal)
{
    Settings settings;
    fatal = false;
    auto fail = [&](const std::string& line) {
        problems.push_back(line);
        fatal = true;
    };
    settings.caFile = coil::trim(config.getProperty(kCaKey));
    settings.keyFile = coil::trim(config.getProperty(kKeyKey));
    settings.crlFile = coil::trim(config.getProperty(kCrlKey));

    bool preload = false;
    for (const auto& module : split(config.getProperty(kPreloadKey), ",")) {
        if (isSslTransportModule(module))
            preload = true; // TLS is built in: the module's keys do the rest
        else
            problems.push_back(std::string(kPreloadKey) + ": module \"" + module +
                               "\" is not supported by this runtime (it loads no modules)");
    }

    const std::string mode = coil::trimLower(config.getProperty(kModeKey));
    const bool asked = !settings.caFile.empty() || !settings.keyFile.empty() || preload;
    if (mode.empty()) {
        settings.mode = asked ? Mode::TlsOnly : Mode::Plain;
    } else if (mode == "tls_only") {
        settings.mode = Mode::TlsOnly;
    } else if (mode == "tls_and_plain") {
        settings.mode = Mode::TlsAndPlain;
    } else if (mode == "plain" && !asked) {
        settings.mode = Mode::Plain;
    } else {
        fail(std::string(kModeKey) + " \"" + mode + "\" is not one of tls_only, tls_and_plain" +
             (asked ? "" : ", plain"));
        return settings;
    }

    if (std::find(command_line_keys.begin(), command_line_keys.end(), kPasswordKey) !=
        command_line_keys.end())
        fail(std::string(kPasswordKey) +
             " is refused on the command line, where every user of the machine can read it: put it "
             "in "
             "the configuration file, in a file named by " +
             kPasswordFileKey + ", or in $" + kPasswordVariable);
    settings.changeSubjects = coil::trim(config.getProperty(kChangeSubjectsKey));
    if (!settings.on()) {
        if (!settings.changeSubjects.empty())
            fail(std::string(kChangeSubjectsKey) +
                 " needs TLS: peers are told apart by their certificates");
        return settings;
    }

    for (const auto& [key, value] :
         {std::pair<const char*, const std::string*>{kCaKey, &settings.caFile},
          std::pair<const char*, const std::string*>{kKeyKey, &settings.keyFile}}) {
        if (value->empty())
            fail(std::string("TLS is on but ") + key + " is not set");
        else if (!readable(*value))
            fail(std::string("cannot read ") + key + " \"" + *value + "\"");
    }
    if (!settings.crlFile.empty() && !readable(settings.crlFile))
        fail(std::string("cannot read ") + kCrlKey + " \"" + settings.crlFile + "\"");

    const std::string password_file = coil::trim(config.getProperty(kPasswordFileKey));
    if (!password_file.empty()) {
        std::ifstream in(password_file);
        if (!in.good() || !std::getline(in, settings.password)) {
            fail(std::string("cannot read ") + kPasswordFileKey + " \"" + password_file + "\"");
        } else if (!settings.password.empty() && settings.password.back() == '\r') {
            settings.password.pop_back();
        }
    } else if (!config.getProperty(kPasswordKey).empty()) {
        settings.password = config.getProperty(kPasswordKey);
    } else if (env_password != nullptr) {
        settings.password = env_password;
    }
    return settings;
}

std::vector<std::string> splitOrbArguments(const std::string& text)
{
    std::vector<std::string> args;
    std::string current;
    bool in_word = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word)
                args.push_back(current);
            current.clear();
            in_word = false;
        } else {
            current += c;
            in_word = true;
        }
    }
    if (in_word)
        args.push_back(current);
    return args;
}

std::vector<std::string> orbArguments(const Settings& settings,
                                      const std::vector<std::string>& args)
{
    if (!settings.on())
        return args;
    bool explicit_ssl = false;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-ORBendPoint" && startsWith(args[i + 1], "giop:ssl:"))
            explicit_ssl = true;

    std::vector<std::string> out;
    bool any_endpoint = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "-ORBendPoint" || i + 1 == args.size() ||
            !startsWith(args[i + 1], "giop:tcp:")) {
            if (args[i] == "-ORBendPoint")
                any_endpoint = true;
            out.push_back(args[i]);
            continue;
        }
        any_endpoint = true;
        const std::string host_port = args[++i].substr(9);
        if (settings.mode == Mode::TlsOnly) {
            // A TLS endpoint given as such (the middleware's corba.args)
            // replaces the plain ones; otherwise each plain one turns into TLS.
            if (!explicit_ssl)
                out.insert(out.end(), {"-ORBendPoint", "giop:ssl:" + host_port});
            continue;
        }
        out.insert(out.end(), {"-ORBendPoint", "giop:tcp:" + host_port});
        if (!explicit_ssl)
            out.insert(out.end(), {"-ORBendPoint", "giop:ssl:" + hostOf(host_port) + ":"});
    }
    if (!any_endpoint) {
        if (settings.mode == Mode::TlsAndPlain)
            out.insert(out.end(), {"-ORBendPoint", "giop:tcp::"});
        out.insert(out.end(), {"-ORBendPoint", "giop:ssl::"});
    }
    const std::string rule = settings.mode == Mode::TlsOnly ? "* ssl" : "* unix,ssl,tcp";
    if (!hasOption(args, "-ORBserverTransportRule"))
        out.insert(out.end(), {"-ORBserverTransportRule", rule});
    if (!hasOption(args, "-ORBclientTransportRule"))
        out.insert(out.end(), {"-ORBclientTransportRule", rule});
    return out;
}

bool parseNameServiceAddress(const std::string& text, NameServiceAddress& out)
{
    out = NameServiceAddress{};
    std::string address = coil::trim(text);
    if (startsWith(address, "corbaloc:ssliop:")) {
        out.tls = true;
        address = address.substr(16);
    } else if (startsWith(address, "corbaloc:iiop:")) {
        address = address.substr(14);
    } else if (startsWith(address, "corbaloc:")) {
        return false;
    }
    address = address.substr(0, address.find('/'));
    if (address.empty() || address[0] == ':')
        return false;
    std::size_t bracket = address.rfind(']');
    std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
        address += ":2809";
    out.hostPort = address;
    return true;
}

std::string reachableLocation(const Settings& settings, const std::string& corbaloc)
{
    std::string location = corbaloc;
    for (const char* protocol : {"corbaloc:iiop:", "corbaloc:ssliop:"}) {
        if (!startsWith(location, protocol))
            continue;
        const std::string rest = location.substr(std::string(protocol).size());
        if (rest.find('/') == std::string::npos)
            location += "/NameService";
        if (settings.mode == Mode::TlsOnly && std::string(protocol) == "corbaloc:iiop:")
            location = "corbaloc:ssliop:" + location.substr(14);
    }
    return location;
}

bool isPlainOrbNotice(const std::string& message)
{
    return message.find("SSL transport disabled") != std::string::npos ||
        message.find("No SSL context object supplied") != std::string::npos;
}

Settings toolSettings(const std::string& conf_file, std::vector<std::string>& problems, bool& fatal)
{
    fatal = false;
    std::string path = conf_file;
    if (path.empty()) {
        const char* env = std::getenv("RTCTL_CONF");
        path = env ? env : "";
    }
    if (path.empty())
        return Settings{};
    std::ifstream in(path);
    coil::Properties config;
    if (!in.good() || !config.load(in)) {
        problems.push_back("cannot read the configuration file \"" + path + "\"");
        fatal = true;
        return Settings{};
    }
    return settingsFrom(config, {}, std::getenv(kPasswordVariable), problems, fatal);
}

} // namespace tls
} // namespace RTC
