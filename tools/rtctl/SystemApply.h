// A system file applied to the running components, one part at a time so
// that restore applies all of it and up re-applies one component's part.
// Each step leaves alone what is already as the file says, prints one line
// for what it does and one line on standard error for what it cannot do.
#pragma once

#include "VerbTable.h"

#include <client/SystemProfile.h>

#include <string>

namespace rtctl {

class SystemApply {
public:
    // connect and call are the verbs of those names, so restore makes the
    // same connections and calls as an operator would.
    // verb names the failures' lines ("rtctl: restore: ...").
    SystemApply(Client& client, const SystemProfile& profile, VerbFunction connect,
                VerbFunction call, std::string verb);

    // Values of every set, then the active set activated when anything
    // changed (both runtimes apply values on activation), and the rate.
    bool configure(const ProfileComponent& component);
    // The connection, unless an equal one exists; a half that only one end
    // still holds (its peer restarted) is ended first.
    bool connect(const ProfileConnection& connection);
    bool activate(const std::string& path);
    bool call(const ProfileCall& call);

    // Everything, in that order; the number of steps that failed.
    int all();
    // What concerns the component at path: its configuration, the
    // connections with an end on it, its activation, its calls.
    int componentPart(const std::string& path);

    // Whether both ends of the connection hold it now.
    bool connectionHeld(const ProfileConnection& connection);

private:
    bool attempt(const std::string& what, const std::function<void()>& step);

    Client& m_client;
    const SystemProfile& m_profile;
    VerbFunction m_connect;
    VerbFunction m_call;
    std::string m_verb;
};

// The profile of a file with %h in its paths replaced by this host's name;
// throws Error naming the file and what is wrong with it.
SystemProfile loadSystemFile(const std::string& path);

} // namespace rtctl
