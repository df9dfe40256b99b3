#include "manager/ManagerConfig.h"

#include "manager/ConfigKeys.h"
#include "coil/PropertyLines.h"

#include <coil/BoundedFile.h>
#include <coil/stringutil.h>
#include <rtm/SecureTransport.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace RTC {

using coil::trim;

namespace {

std::vector<std::string> splitList(const std::string& text, const char* separators)
{
    std::vector<std::string> items;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of(separators, begin);
        std::string item =
            trim(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (!item.empty())
            items.push_back(item);
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return items;
}

bool fileExists(const std::string& path)
{
    std::ifstream in(path);
    return in.good();
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const argv[])
{
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool takes_value = std::strcmp(arg, "-f") == 0 || std::strcmp(arg, "-o") == 0 ||
            std::strcmp(arg, "-p") == 0 || std::strcmp(arg, "-l") == 0;
        if (takes_value) {
            if (i + 1 >= argc) {
                result.problems.push_back(std::string("option ") + arg + " needs a value");
                break;
            }
            std::string value = argv[++i];
            switch (arg[1]) {
            case 'f':
                result.configFile = value;
                continue;
            case 'p': {
                long port = 0;
                if (!coil::stringTo(port, value.c_str()) || std::to_string(port) != trim(value) ||
                    port < 1 || port > 65535)
                    result.problems.push_back("ignoring -p \"" + value +
                                              "\": expected a port number 1-65535");
                else
                    result.port = std::to_string(port);
                continue;
            }
            case 'l':
                result.problems.push_back("-l " + value +
                                          ": loading modules is not supported; not loaded");
                continue;
            default:
                break;
            }
            std::size_t colon = value.find(':');
            std::string key = colon == std::string::npos ? "" : trim(value.substr(0, colon));
            if (key.empty()) {
                result.problems.push_back("ignoring -o \"" + value + "\": expected key:value");
                continue;
            }
            result.overrides.emplace_back(key, trim(value.substr(colon + 1)));
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            result.help = true;
        } else if (std::strcmp(arg, "-a") == 0) {
            // No manager servant: this runtime never starts one.
        } else if (std::strcmp(arg, "-d") == 0) {
            result.problems.push_back(
                "-d: a master manager is not supported; starting as a plain manager");
        } else if (std::strncmp(arg, "-ORB", 4) == 0) {
            // ORB options given directly go to the ORB with their value.
            result.orbOptions.push_back(arg);
            if (i + 1 < argc)
                result.orbOptions.push_back(argv[++i]);
        } else {
            result.problems.push_back(std::string("ignoring unknown argument \"") + arg + "\"");
        }
    }
    return result;
}

std::string usageText(const std::string& program)
{
    return "Usage: " + program + R"( [options]

Options (as the OpenRTM-aist manager takes them):
  -f FILE         configuration file; without it: $RTC_MANAGER_CONFIG, ./rtc.conf,
                  /etc/rtc.conf, /etc/rtc/rtc.conf, /usr/local/etc/rtc.conf,
                  /usr/local/etc/rtc/rtc.conf (the first that exists)
  -o KEY:VALUE    set a configuration key, over the file (repeatable)
  -p PORT         the ORB listens on PORT (on the hosts of corba.endpoints)
  -a              no manager servant (there never is one)
  -d, -l MODULE   master manager, module loading: not supported
  -ORBxxx VALUE   passed to the ORB
  -h, --help      this text

Main keys (rtc.conf or -o):
  corba.nameservers       naming service host[:port] (localhost; port 2809)
  corba.endpoints         where the ORB listens, host:port (every interface;
                          127.0.0.1: keeps it on loopback); corba.endpoint also
  naming.enable           YES/NO: register components in the naming service
  naming.formats          their names (%h.host_cxt/%n.rtc)
  exec_cxt.periodic.rate  execute cycles per second (1000)
  logger.enable           YES/NO: the runtime's information lines (YES)
  logger.log_level        SILENT FATAL ERROR WARN INFO DEBUG TRACE VERBOSE PARANOID (INFO)
  logger.file_name        write the runtime's lines to this file (%p: process id);
                          standard error when not set
  logger.date_format      strftime format of their time (%b %d %H:%M:%S)
  <category>.<type>.config_file
                          a component's parameter file (working directory first,
                          then the folder of rtc.conf)
)";
}

const std::vector<std::string>& systemConfigLocations()
{
    static const std::vector<std::string> locations = {"/etc/rtc.conf", "/etc/rtc/rtc.conf",
                                                       "/usr/local/etc/rtc.conf",
                                                       "/usr/local/etc/rtc/rtc.conf"};
    return locations;
}

std::vector<std::string> configFileCandidates(const CommandLine& command_line,
                                              const char* environment_value,
                                              const std::vector<std::string>& system_locations)
{
    std::vector<std::string> candidates;
    if (!command_line.configFile.empty())
        candidates.push_back(command_line.configFile);
    if (environment_value != nullptr && *environment_value != '\0')
        candidates.push_back(environment_value);
    candidates.push_back("rtc.conf");
    candidates.insert(candidates.end(), system_locations.begin(), system_locations.end());
    return candidates;
}

coil::Properties managerDefaults()
{
    static const char* const defaults[] = {
        "corba.nameservers",
        "localhost",
        "corba.endpoints",
        "",
        "corba.args",
        "",
        "corba.giop_max_msg_size",
        "67108864",
        "naming.enable",
        "YES",
        "naming.formats",
        "%h.host_cxt/%n.rtc",
        "naming.update.enable",
        "YES",
        "naming.update.interval",
        "10",
        "naming.update.rebind",
        "YES",
        "exec_cxt.periodic.rate",
        "1000",
        "logger.enable",
        "YES",
        "manager.name",
        "manager",
        "manager.shutdown_on_nortcs",
        "YES",
        "",
    };
    return coil::Properties(defaults);
}

coil::Properties loadManagerConfig(const CommandLine& command_line,
                                   std::vector<std::string>& problems, std::string* file_used,
                                   std::vector<KeyOrigin>* program_keys, std::string* refused)
{
    return loadManagerConfig(command_line, problems, std::getenv("RTC_MANAGER_CONFIG"),
                             systemConfigLocations(), file_used, program_keys, refused);
}

coil::Properties loadManagerConfig(const CommandLine& command_line,
                                   std::vector<std::string>& problems,
                                   const char* environment_value,
                                   const std::vector<std::string>& system_locations,
                                   std::string* file_used, std::vector<KeyOrigin>* program_keys,
                                   std::string* refused)
{
    const coil::Properties defaults = managerDefaults();
    coil::Properties config = defaults;
    std::vector<KeyOrigin> origins;
    std::string used;
    const std::vector<std::string> candidates =
        configFileCandidates(command_line, environment_value, system_locations);
    // -f and $RTC_MANAGER_CONFIG are asked for by name: say when they fail.
    std::size_t named = (command_line.configFile.empty() ? 0 : 1) +
        (environment_value != nullptr && *environment_value != '\0' ? 1 : 0);
    for (std::size_t i = 0; i < candidates.size() && used.empty(); ++i) {
        std::string text, problem;
        const coil::FileRead read =
            coil::readBoundedFile(candidates[i], coil::kConfigFileLimit, text, problem);
        if (read == coil::FileRead::Refused) {
            if (refused != nullptr)
                *refused = "configuration file " + problem + "; not started";
            return defaults;
        }
        if (read != coil::FileRead::Read) {
            if (i < named)
                problems.push_back(
                    "cannot read configuration file \"" + candidates[i] + "\"; " +
                    (i + 1 < named ? "trying the next one" : "looking in the usual places"));
            continue;
        }
        used = candidates[i];
        std::istringstream in(text);
        coil::readPropertyLines(
            in, [&](const std::string& key, const std::string& value, int line) {
                config.setProperty(key, value);
                origins.push_back({key, value, used + ":" + std::to_string(line)});
            });
    }
    for (const auto& entry : command_line.overrides) {
        config.setProperty(entry.first, entry.second);
        origins.push_back({entry.first, entry.second, "-o"});
    }
    if (!command_line.port.empty())
        config.setProperty("corba.endpoints",
                           endpointsWithPort(effectiveEndpoints(config), command_line.port));

    if (program_keys != nullptr) {
        std::vector<KeyOrigin> runtime_keys;
        for (const auto& origin : origins)
            (findKnownKey(origin.key) != nullptr ? runtime_keys : *program_keys).push_back(origin);
        for (const auto& line : checkKeys(runtime_keys))
            problems.push_back(line);
    } else {
        for (const auto& line : checkKeys(origins))
            problems.push_back(line);
    }
    // A value that does not convert gives way to the default.
    for (const auto& origin : origins) {
        const KnownKey* known = findKnownKey(origin.key);
        if (known == nullptr || known->use != KeyUse::Read ||
            valueFits(known->value, config.getProperty(origin.key)))
            continue;
        if (defaults.hasKey(origin.key))
            config.setProperty(origin.key, defaults.getProperty(origin.key));
        else
            config.removeProperty(origin.key);
    }
    if (coil::toBool(config.getProperty("naming.enable"), "YES", "NO", true) &&
        trim(config.getProperty("naming.formats")).empty())
        problems.push_back(
            "naming.formats is empty: components are not registered in the naming service");
    if (file_used != nullptr)
        *file_used = used;
    return config;
}

std::string effectiveEndpoints(const coil::Properties& config)
{
    const std::string plural = trim(config.getProperty("corba.endpoints"));
    return plural.empty() ? trim(config.getProperty("corba.endpoint")) : plural;
}

std::string endpointsWithPort(const std::string& endpoints, const std::string& port)
{
    std::string result;
    for (const auto& endpoint : splitList(endpoints, ",;")) {
        std::string host = endpoint;
        if (host.compare(0, 9, "giop:tcp:") == 0)
            host = host.substr(9);
        else if (host.compare(0, 5, "giop:") == 0)
            continue; // not a TCP endpoint: no port to set
        std::size_t bracket = host.rfind(']');
        std::size_t colon = host.rfind(':');
        if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket))
            host = host.substr(0, colon);
        const std::string endpoint_with_port = host + ":" + port;
        // Two endpoints that differ only in their port become one.
        if (("," + result + ",").find("," + endpoint_with_port + ",") == std::string::npos)
            result += (result.empty() ? "" : ",") + endpoint_with_port;
    }
    return result.empty() ? ":" + port : result;
}

std::vector<std::string> orbArguments(const coil::Properties& config)
{
    std::vector<std::string> args;
    for (const auto& endpoint : splitList(effectiveEndpoints(config), ",;")) {
        args.push_back("-ORBendPoint");
        args.push_back(endpoint.compare(0, 5, "giop:") == 0 ? endpoint : "giop:tcp:" + endpoint);
    }
    std::string size = trim(config.getProperty("corba.giop_max_msg_size"));
    unsigned long long bytes = 0;
    std::istringstream parse(size);
    // Sizes below one GIOP fragment, above what a GIOP length can carry, or
    // not a plain positive number fall back to 64 MiB.
    if (size.empty() || size.find('-') != std::string::npos || !(parse >> bytes) ||
        !(parse >> std::ws).eof() || bytes < 8192 || bytes > 2147483647ull)
        bytes = 67108864;
    args.push_back("-ORBgiopMaxMsgSize");
    args.push_back(std::to_string(bytes));
    for (const auto& arg : tls::splitOrbArguments(config.getProperty("corba.args")))
        args.push_back(arg);
    return args;
}

std::vector<std::string> nameServiceLocations(const coil::Properties& config)
{
    std::vector<std::string> locations;
    for (const auto& server : splitList(config.getProperty("corba.nameservers"), ",")) {
        std::string address = server;
        if (address.compare(0, 9, "corbaloc:") == 0 || address.compare(0, 4, "IOR:") == 0) {
            locations.push_back(address);
            continue;
        }
        // An address without a port (no colon after the host, or a bare
        // bracketed IPv6 host) uses the naming service's standard port.
        std::size_t bracket = address.rfind(']');
        std::size_t colon = address.rfind(':');
        if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
            address += ":2809";
        locations.push_back("corbaloc:iiop:" + address + "/NameService");
    }
    return locations;
}

std::vector<std::string> namingPaths(const std::string& formats, const coil::Properties& component,
                                     const std::string& host_name, long pid,
                                     const std::string& manager_name)
{
    std::vector<std::string> paths;
    for (const auto& format : splitList(formats, ",")) {
        std::string path;
        for (std::size_t i = 0; i < format.size(); ++i) {
            char c = format[i];
            if (c != '%' || i + 1 == format.size()) {
                path += c;
                continue;
            }
            char field = format[++i];
            switch (field) {
            case 'n':
                path += component.getProperty("instance_name");
                break;
            case 't':
            case 'm':
                path += component.getProperty("type_name");
                break;
            case 'v':
                path += component.getProperty("version");
                break;
            case 'V':
                path += component.getProperty("vendor");
                break;
            case 'c':
                path += component.getProperty("category");
                break;
            case 'h':
                path += host_name;
                break;
            case 'M':
                path += manager_name;
                break;
            case 'p':
                path += std::to_string(pid);
                break;
            case '%':
                path += '%';
                break;
            default:
                path += '%';
                path += field;
                break;
            }
        }
        paths.push_back(path);
    }
    return paths;
}

std::vector<std::pair<std::string, std::string>> splitNamingPath(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> name;
    for (const auto& segment : splitList(path, "/")) {
        std::size_t dot = segment.rfind('.');
        if (dot == std::string::npos)
            name.emplace_back(segment, "");
        else
            name.emplace_back(segment.substr(0, dot), segment.substr(dot + 1));
    }
    return name;
}

coil::Properties mergeComponentProperties(const coil::Properties& profile,
                                          const coil::Properties& config_file,
                                          const coil::Properties& manager,
                                          const std::string& instance_name)
{
    coil::Properties merged = profile;
    merged.merge(config_file);
    const std::string category = profile.getProperty("category");
    merged.merge(manager.getNode(category + "." + profile.getProperty("type_name")));
    merged.merge(manager.getNode(category + "." + instance_name));
    coil::Properties conf = manager.getNode("conf");
    for (const auto& key : conf.propertyNames())
        merged.setProperty("conf." + key, conf.getProperty(key));
    merged.setProperty("instance_name", instance_name);
    return merged;
}

std::string componentConfigFile(const coil::Properties& profile, const coil::Properties& manager,
                                const std::string& instance_name)
{
    const std::string category = profile.getProperty("category");
    std::string file = manager.getProperty(category + "." + instance_name + ".config_file");
    if (file.empty())
        file =
            manager.getProperty(category + "." + profile.getProperty("type_name") + ".config_file");
    return trim(file);
}

std::string resolveBesideConfig(const std::string& path, const std::string& manager_config_file)
{
    if (path.empty() || path[0] == '/' || fileExists(path) || manager_config_file.empty())
        return path;
    std::size_t slash = manager_config_file.rfind('/');
    if (slash == std::string::npos)
        return path; // rtc.conf in the working directory: already looked there
    std::string beside = manager_config_file.substr(0, slash + 1) + path;
    return fileExists(beside) ? beside : path;
}

std::vector<PreConnection> parsePreConnections(const std::string& text,
                                               std::vector<std::string>& problems)
{
    std::vector<PreConnection> connections;
    // Split at commas outside parentheses.
    std::vector<std::string> entries;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if (c == ',' && depth == 0) {
            entries.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    entries.push_back(trim(current));
    for (const auto& entry : entries) {
        if (entry.empty())
            continue;
        std::string ports = entry;
        std::string options;
        std::size_t open = entry.find('(');
        if (open != std::string::npos) {
            std::size_t close = entry.rfind(')');
            if (close == std::string::npos || close < open) {
                problems.push_back("ignoring preconnect \"" + entry + "\": unbalanced parentheses");
                continue;
            }
            ports = trim(entry.substr(0, open));
            options = entry.substr(open + 1, close - open - 1);
        }
        std::size_t colon = ports.find(':');
        PreConnection connection;
        if (colon != std::string::npos) {
            connection.outPort = trim(ports.substr(0, colon));
            connection.inPort = trim(ports.substr(colon + 1));
        }
        if (connection.outPort.find('.') == std::string::npos ||
            connection.inPort.find('.') == std::string::npos) {
            problems.push_back("ignoring preconnect \"" + entry +
                               "\": expected Comp0.out:Comp1.in");
            continue;
        }
        for (const auto& option : splitList(options, "&^")) {
            std::size_t eq = option.find('=');
            if (eq == std::string::npos || eq == 0) {
                problems.push_back("ignoring option \"" + option + "\" of preconnect \"" + entry +
                                   "\"");
                continue;
            }
            std::string key = trim(option.substr(0, eq));
            if (key.compare(0, 9, "dataport.") != 0)
                key = "dataport." + key;
            connection.properties.setProperty(key, trim(option.substr(eq + 1)));
        }
        connections.push_back(connection);
    }
    return connections;
}

std::vector<std::string> parseNameList(const std::string& text)
{
    return splitList(text, ",");
}

} // namespace RTC
