// The manager's configuration, kept apart from the ORB so it can be tested
// alone: command-line options, the defaults, ORB arguments, naming paths and
// a component's merged properties.
#pragma once

#include <coil/Properties.h>

#include <string>
#include <utility>
#include <vector>

namespace RTC {

struct CommandLine {
    std::string configFile;                                      // -f FILE
    std::vector<std::pair<std::string, std::string>> overrides;  // -o key:value, in order
    std::vector<std::string> orbOptions;                         // -ORBxxx value, passed to the ORB
    std::vector<std::string> problems;                           // one line each
};

CommandLine parseCommandLine(int argc, const char* const argv[]);

// The settings a manager starts with before rtc.conf.
coil::Properties managerDefaults();

// Defaults, then the configuration file (-f FILE, else ./rtc.conf when it
// exists), then the overrides. Problems (an unreadable -f file) are appended
// to problems; the result is usable either way.
coil::Properties loadManagerConfig(const CommandLine& command_line, std::vector<std::string>& problems);

// ORB_init arguments: one -ORBendPoint per corba.endpoints entry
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
coil::Properties mergeComponentProperties(const coil::Properties& profile, const coil::Properties& config_file,
                                          const coil::Properties& manager, const std::string& instance_name);

// The config file a component reads: "<category>.<instance_name>.config_file"
// or "<category>.<type_name>.config_file" of the manager; empty when none.
std::string componentConfigFile(const coil::Properties& profile, const coil::Properties& manager,
                                const std::string& instance_name);

// One entry of manager.components.preconnect:
// "Comp0.out:Comp1.in(dataflow_type=push&interface_type=corba_cdr)".
// Property keys get "dataport." in front unless they have it.
struct PreConnection {
    std::string outPort;  // "Comp0.out"
    std::string inPort;   // "Comp1.in"
    coil::Properties properties;
};
std::vector<PreConnection> parsePreConnections(const std::string& text, std::vector<std::string>& problems);

// manager.components.preactivation: instance names separated by commas.
std::vector<std::string> parseNameList(const std::string& text);

// "YES"/"yes"/"true"/"1"/... as true.
bool isYes(const std::string& text);

} // namespace RTC
