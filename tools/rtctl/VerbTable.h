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
};

class VerbTable {
public:
    void add(Verb verb);
    const Verb* find(const std::string& name) const;
    const std::vector<Verb>& all() const { return m_verbs; }

private:
    std::vector<Verb> m_verbs;
};

// ls, cat, state, activate, deactivate, reset, conf, exit.
void registerComponentVerbs(VerbTable& table);
// call.
void registerCallVerb(VerbTable& table);
// The data-port verbs, one file each.
void registerConnectVerb(VerbTable& table);
void registerDisconnectVerb(VerbTable& table);
void registerInjectVerb(VerbTable& table);
void registerDumpVerb(VerbTable& table);
// save, restore (SnapshotVerbs.cpp); after the data-port verbs, whose
// connect restore uses.
void registerSnapshotVerbs(VerbTable& table);
// up (UpVerb.cpp); after connect and call.
void registerUpVerb(VerbTable& table);

} // namespace rtctl
