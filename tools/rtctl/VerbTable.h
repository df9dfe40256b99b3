// rtctl's verbs: each a name, a usage line and a function. Verbs report
// failures by throwing client::Error (one-line message, exit status 1) or
// client::UsageError (exit status 2).
#pragma once

#include <client/Client.h>
#include <client/Error.h>

#include <functional>
#include <string>
#include <vector>

namespace rtctl {

// The verbs are written in the client library's terms.
using namespace ::client;

using VerbFunction = std::function<int(Client& client, const std::vector<std::string>& args)>;

struct Verb {
    std::string name;
    std::string usage; // arguments after the verb, e.g. "COMP:PORT COMP:PORT"
    std::string summary;
    VerbFunction run;
    std::string help = ""; // printed by `rtctl VERB --help` after the usage line
    std::string group = ""; // the heading `rtctl --help` lists the verb under
};

// The headings of `rtctl --help`, in order; a verb without a group goes last.
extern const char* const kVerbGroups[];

class VerbTable {
public:
    void add(Verb verb);
    const Verb* find(const std::string& name) const;
    const std::vector<Verb>& all() const { return m_verbs; }

private:
    std::vector<Verb> m_verbs;
};

// ls, cat, state, activate, deactivate, reset, exit.
void registerComponentVerbs(VerbTable& table);
// conf.
void registerConfVerb(VerbTable& table);
// call.
void registerCallVerb(VerbTable& table);
// The data-port verbs, one file each.
void registerConnectVerb(VerbTable& table);
void registerDisconnectVerb(VerbTable& table);
// Ends every connection of every port of comp; how many there were. Throws
// Error when a port does not answer. (DisconnectVerb.cpp, used by teardown.)
std::size_t disconnectPortsOf(RTC::RTObject_ptr comp, const std::string& label);
// teardown, find, unbind.
void registerSystemVerbs(VerbTable& table);
// check, graph (SystemFileVerbs.cpp).
void registerSystemFileVerbs(VerbTable& table);
// Ends the connections between the components of a system file; the exit
// status (SystemFileVerbs.cpp, for teardown FILE).
int teardownSystemFile(Client& client, const std::string& file);
void registerInjectVerb(VerbTable& table);
void registerDumpVerb(VerbTable& table);
void registerPrintVerb(VerbTable& table);
void registerLogVerb(VerbTable& table);
void registerReplayVerb(VerbTable& table);
// save, restore (SnapshotVerbs.cpp); after the data-port verbs, whose
// connect restore uses.
void registerSnapshotVerbs(VerbTable& table);
// up (UpVerb.cpp); after connect and call.
void registerUpVerb(VerbTable& table);

} // namespace rtctl
