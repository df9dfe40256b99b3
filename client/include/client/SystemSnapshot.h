// What `rtctl save` writes and `rtctl restore` reads: the components with
// their states and active configuration values, and the connections between
// their ports with the connections' properties. A text file of tab-separated
// lines, so an operator can read and edit it:
//   component  NAME  STATE  ACTIVE_SET
//   conf       NAME  PARAMETER  VALUE
//   connection NAME  COMP:PORT  COMP:PORT
//   property   KEY  VALUE            (of the connection above)
// Tabs, newlines and backslashes inside fields are written \t, \n, \\.
#pragma once

#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace client {

using NamedValues = std::vector<std::pair<std::string, std::string>>;

struct SavedComponent {
    std::string name; // instance name
    std::string state; // "ACTIVE", "INACTIVE", "ERROR"
    std::string activeSet; // configuration set id
    NamedValues values; // of the active set
};

struct SavedConnection {
    std::string name;
    std::string from; // "Comp0:port", the port the connection was made on
    std::string to;
    NamedValues properties;
};

struct SystemSnapshot {
    std::vector<SavedComponent> components;
    std::vector<SavedConnection> connections;
};

std::string writeSnapshot(const SystemSnapshot& snapshot);
// False with "LINE: what is wrong" in problem.
bool readSnapshot(std::istream& in, SystemSnapshot& snapshot, std::string& problem);

// Whether a connector-profile entry is one of the connection's properties
// worth restoring: live counters (status.*) and object references that the
// ports hand each other are left out.
bool isRestorableProperty(const std::string& key);

// "Comp0.port" (a port profile's name) as rtctl names a port: "Comp0:port".
std::string portSpecFromProfileName(const std::string& profile_name);

} // namespace client
