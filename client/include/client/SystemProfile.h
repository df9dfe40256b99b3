// A running system as the middleware's system tools describe it (an
// RTSProfile document): components by naming path, their execution
// contexts and configuration sets, the connections between their ports,
// the order to activate them in and the service calls that start the
// stream. The one reader and writer of system files; the verbs that save,
// restore and bring up a system work on this model.
#pragma once

#include <client/SystemSnapshot.h>

#include <cstdint>
#include <string>
#include <vector>

namespace client {

// Files larger than this are refused unread.
constexpr std::size_t kMaxSystemFileBytes = 16u * 1024u * 1024u;

struct ProfileConfigurationSet {
    std::string id;
    NamedValues values;
};

struct ProfileComponent {
    // "host:port/a.host_cxt/Comp0.rtc", as the profile's pathUri (the tools
    // find the component at '/' + pathUri). A path without a naming service
    // and a context is a short instance name (files of the older format).
    std::string path;
    std::string instanceName;
    std::string typeName;
    std::string componentId; // "RTC:vendor:category:type:version"
    bool required = true; // waited for by `rtctl up`
    std::string contextKind = "PeriodicExecutionContext";
    double rate = 0; // Hz; 0 when unknown
    std::string activeSet;
    std::vector<ProfileConfigurationSet> sets;
};

struct ProfilePortEnd {
    std::string componentPath; // as ProfileComponent::path
    std::string instanceName;
    std::string componentId;
    std::string portName; // the port profile's name, "Comp0.port"
};

struct ProfileConnection {
    bool servicePort = false; // a ServicePortConnector rather than a DataPortConnector
    std::string id;
    std::string name;
    ProfilePortEnd source;
    ProfilePortEnd target;
    NamedValues properties; // dataport.* entries included
};

// One `rtctl call`, made after activation.
struct ProfileCall {
    std::string componentPath;
    std::string port; // "SkyplanControlServ"
    std::string instance; // the provided interface's instance name
    std::string operation;
    bool hasArgument = false;
    std::int32_t argument = 0;
};

struct SystemProfile {
    std::string id = "RTSystem:Skyplan:System:1.0";
    std::vector<ProfileComponent> components;
    std::vector<ProfileConnection> connections;
    std::vector<std::string> activation; // component paths, in order
    std::vector<ProfileCall> calls;
};

// The extension property under which a connector end or an activation
// target carries the component's path, and the prefix of the numbered call
// steps ("rtctl.call.1" ...) among the profile's properties.
extern const char* const kComponentPathProperty;
extern const char* const kCallPropertyPrefix;

// The profile as an RTSProfile XML document (version 0.2 with the tools'
// extension namespace).
std::string writeSystemProfile(const SystemProfile& profile);

// An RTSProfile document or a file of the older tab-separated format,
// told apart by its first character. False with a one-line reason for a
// document that is not well formed, carries a DTD, is not an RTSProfile,
// or has an element that misses what the reader needs; nothing of it is
// then used.
bool readSystemProfile(const std::string& text, SystemProfile& profile, std::string& problem);
// The file at path, at most kMaxSystemFileBytes.
bool readSystemFile(const std::string& path, SystemProfile& profile, std::string& problem);

// A call step's text ("PATH:PORT INSTANCE OPERATION [INTEGER]"), and back.
std::string callText(const ProfileCall& call);
bool parseCallText(const std::string& text, ProfileCall& call, std::string& problem);

// "/" + path for a full path (what the client resolves), the instance name
// as it is for a short one.
std::string componentSpec(const std::string& path);
// "host:port/a/b.rtc" from "/host:port/a/b.rtc" (a listing's path).
std::string pathUriFromListing(const std::string& listing_path);
// %h in a path replaced by host (the profile names the local host's
// context as naming.formats does).
std::string expandHost(const std::string& path, const std::string& host);
// Every path of the profile so expanded.
void expandHost(SystemProfile& profile, const std::string& host);

// The component of profile at path; nullptr when the profile has none.
const ProfileComponent* findComponent(const SystemProfile& profile, const std::string& path);

} // namespace client
