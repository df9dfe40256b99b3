// The manager's configuration, kept apart from the ORB so it can be tested
// alone: command-line options, the defaults, ORB arguments, naming paths and
// a component's merged properties.
#pragma once

#include "manager/ConfigKeys.h"

#include <coil/Properties.h>

#include <string>
#include <utility>
#include <vector>

namespace RTC {

struct CommandLine {
    std::string configFile; // -f FILE
    std::string port; // -p PORT: where the ORB listens
    bool help = false; // -h, --help
    std::vector<std::pair<std::string, std::string>> overrides; // -o key:value, in order
    std::vector<std::string> orbOptions; // -ORBxxx value, passed to the ORB
    std::vector<std::string> problems; // one line each
};

// The middleware's options: -f FILE, -o key:value, -p PORT, -a (no manager
// servant: there never is one), -h/--help, -ORBxxx value. -d and -l MODULE
// are refused with one line each; the program starts anyway.
CommandLine parseCommandLine(int argc, const char* const argv[]);

// What -h prints: the options and the main rtc.conf keys.
std::string usageText(const std::string& program);

// The configuration files tried in order: -f FILE, $RTC_MANAGER_CONFIG,
// ./rtc.conf, then the system locations; the first that exists is read.
std::vector<std::string> configFileCandidates(const CommandLine& command_line,
                                              const char* environment_value,
                                              const std::vector<std::string>& system_locations);
const std::vector<std::string>& systemConfigLocations();

// The settings a manager starts with before rtc.conf.
coil::Properties managerDefaults();

// Defaults, then the first configuration file of configFileCandidates,
// then the overrides, then -p. Problems (a missing -f file, unknown or
// unsupported keys, values that do not convert, which fall back to their
// defaults) are appended to problems; the result is usable either way.
// file_used receives the path of the file read ("" when none). With
// program_keys, keys that are not the runtime's are not reported here but
// handed back, to be checked against the keys the program declares.
coil::Properties loadManagerConfig(const CommandLine& command_line,
                                   std::vector<std::string>& problems,
                                   std::string* file_used = nullptr,
                                   std::vector<KeyOrigin>* program_keys = nullptr);
coil::Properties
loadManagerConfig(const CommandLine& command_line, std::vector<std::string>& problems,
                  const char* environment_value, const std::vector<std::string>& system_locations,
                  std::string* file_used, std::vector<KeyOrigin>* program_keys = nullptr);

// The endpoints the ORB listens on: corba.endpoints, or the older singular
// corba.endpoint when the plural is not set.
std::string effectiveEndpoints(const coil::Properties& config);
// Endpoints with the port replaced by port; ":port" when there are none.
std::string endpointsWithPort(const std::string& endpoints, const std::string& port);

// ORB_init arguments: one -ORBendPoint per effectiveEndpoints entry
// ("HOST:PORT" -> giop:tcp:HOST:PORT), -ORBgiopMaxMsgSize from
// corba.giop_max_msg_size, then corba.args split at white space.
std::vector<std::string> orbArguments(const coil::Properties& config);

// corba.nameservers as corbaloc addresses of the naming service
// ("host" -> corbaloc:iiop:host:2809/NameService).
std::vector<std::string> nameServiceLocations(const coil::Properties& config);

// naming.formats expanded for one component: %n instance name, %t type name,
// %m type name, %v version, %V vendor, %c category, %h host name,
// %M manager name, %p process id, %% percent. Comma-separated formats give
// one path each.
std::vector<std::string> namingPaths(const std::string& formats, const coil::Properties& component,
                                     const std::string& host_name, long pid,
                                     const std::string& manager_name);

// A path "a.host_cxt/b.rtc" as (id, kind) pairs; the kind is what follows
// the last dot of a segment. Empty segments are dropped.
std::vector<std::pair<std::string, std::string>> splitNamingPath(const std::string& path);

// A component's properties, later ones winning: the factory profile, its
// config file, the manager's "<category>.<type_name>." and
// "<category>.<instance_name>." entries, and the manager's conf.* entries.
coil::Properties mergeComponentProperties(const coil::Properties& profile,
                                          const coil::Properties& config_file,
                                          const coil::Properties& manager,
                                          const std::string& instance_name);

// The config file a component reads: "<category>.<instance_name>.config_file"
// or "<category>.<type_name>.config_file" of the manager; empty when none.
std::string componentConfigFile(const coil::Properties& profile, const coil::Properties& manager,
                                const std::string& instance_name);

// Where a relative file named in rtc.conf is found: in the working directory
// when it is there, else in the folder of rtc.conf (manager_config_file);
// absolute paths and files found nowhere come back unchanged.
std::string resolveBesideConfig(const std::string& path, const std::string& manager_config_file);

// One entry of manager.components.preconnect:
// "Comp0.out:Comp1.in(dataflow_type=push&interface_type=corba_cdr)".
// Property keys get "dataport." in front unless they have it.
struct PreConnection {
    std::string outPort; // "Comp0.out"
    std::string inPort; // "Comp1.in"
    coil::Properties properties;
};
std::vector<PreConnection> parsePreConnections(const std::string& text,
                                               std::vector<std::string>& problems);

// manager.components.preactivation: instance names separated by commas.
std::vector<std::string> parseNameList(const std::string& text);

} // namespace RTC
