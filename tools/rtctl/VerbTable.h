// rtctl's verbs: each a name, a usage line and a function. Verbs report
// failures by throwing rtctl::Error (one-line message, exit status 1) or
// rtctl::UsageError (exit status 2).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtctl {

class Client;

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UsageError : Error {
    using Error::Error;
};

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
// connect, disconnect and the other data-port verbs (dataport_verbs.cpp).
void registerDataPortVerbs(VerbTable& table);
// save, restore (SnapshotVerbs.cpp); after the data-port verbs, whose
// connect restore uses.
void registerSnapshotVerbs(VerbTable& table);

} // namespace rtctl
