// up: brings a system file's components up once they are registered, and
// with --watch keeps them so: a component whose object changes under its
// path (its program restarted) gets its part of the file again, and a
// connection of the file that is gone is made again.
#include "SystemApply.h"
#include "VerbOptions.h"
#include "VerbTable.h"

#include <omniORB4/CORBA.h>

#include <csignal>
#include <iostream>
#include <map>
#include <thread>

namespace rtctl {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onStop(int)
{
    g_stop = 1;
}

void installStopHandlers()
{
    struct sigaction action { };
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// How often the watcher looks: a restarted program is wired well within 2 s.
constexpr auto kPollPeriod = std::chrono::milliseconds(250);

// The stringified reference bound at path, "" when there is none or its
// object does not answer.
std::string liveObject(Client& client, const std::string& path)
{
    try {
        RTC::RTObject_var comp = client.resolveComponent(componentSpec(path));
        // A host cut off must not hold the watcher for the ORB's 30 s.
        omniORB::setClientCallTimeout(comp, 1000);
        if (comp->_non_existent())
            return "";
        CORBA::String_var ior = client.orb()->object_to_string(comp);
        return ior.in();
    } catch (const Error&) {
    } catch (const CORBA::Exception&) { }
    return "";
}

bool sleepUnlessStopped(std::chrono::steady_clock::duration period)
{
    auto until = std::chrono::steady_clock::now() + period;
    while (!g_stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !g_stop;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

int upVerb(Client& client, const std::vector<std::string>& args, const VerbFunction& connect,
           const VerbFunction& call)
{
    const char* usage = "usage: rtctl up FILE [--timeout S] [--watch]";
    std::string file;
    double timeout = 60;
    bool watch = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--watch")
            watch = true;
        else if (args[i] == "--timeout")
            timeout = parseNumber("--timeout", optionValue(args, i), 0, kMaxTimeoutSeconds);
        else if (file.empty())
            file = args[i];
        else
            throw UsageError(usage);
    }
    if (file.empty())
        throw UsageError(usage);
    const SystemProfile profile = loadSystemFile(file);
    SystemApply apply(client, profile, connect, call, "up");
    std::cout << std::unitbuf;
    g_stop = 0;
    installStopHandlers();

    std::map<std::string, std::string> objects; // path -> the object last wired
    auto missingRequired = [&] {
        std::vector<std::string> missing;
        for (const auto& component : profile.components) {
            std::string object = liveObject(client, component.path);
            if (object.empty() && component.required)
                missing.push_back(componentSpec(component.path));
        }
        return missing;
    };
    const auto deadline = std::chrono::steady_clock::now() +
        std::chrono::milliseconds(static_cast<long long>(timeout * 1000));
    std::vector<std::string> missing = missingRequired();
    while (!missing.empty() && std::chrono::steady_clock::now() < deadline &&
           sleepUnlessStopped(kPollPeriod))
        missing = missingRequired();
    if (g_stop)
        return 0;
    if (!missing.empty()) {
        std::cerr << "rtctl: up: not registered after " << timeout << " s: " << joined(missing)
                  << "\n";
        if (!watch)
            return 1;
    }

    // The parts of the components there are, in the file's order.
    std::map<std::string, bool> present;
    for (const auto& component : profile.components) {
        objects[component.path] = liveObject(client, component.path);
        present[component.path] = !objects[component.path].empty();
        if (!present[component.path] && !component.required)
            std::cout << componentSpec(component.path)
                      << ": not registered (not required); wired when it "
                         "appears\n";
    }
    // Activation targets and calls may name a component the list does not.
    auto isPresent = [&](const std::string& path) {
        auto known = present.find(path);
        return known != present.end() ? known->second : !liveObject(client, path).empty();
    };
    int failed = 0;
    for (const auto& component : profile.components)
        if (present[component.path])
            failed += apply.configure(component) ? 0 : 1;
    for (const auto& connection : profile.connections)
        if (isPresent(connection.source.componentPath) &&
            isPresent(connection.target.componentPath))
            failed += apply.connect(connection) ? 0 : 1;
    for (const auto& path : profile.activation)
        if (isPresent(path))
            failed += apply.activate(path) ? 0 : 1;
    for (const auto& step : profile.calls)
        if (isPresent(step.componentPath))
            failed += apply.call(step) ? 0 : 1;
    if (!watch)
        return failed == 0 && missing.empty() ? 0 : 1;

    std::cout << "watching " << profile.components.size() << " components and "
              << profile.connections.size() << " connections of " << file << "\n";
    std::map<std::string, bool> reported_down;
    while (sleepUnlessStopped(kPollPeriod)) {
        for (const auto& component : profile.components) {
            const std::string& path = component.path;
            std::string object = liveObject(client, path);
            if (object.empty()) {
                if (!objects[path].empty() && !reported_down[path])
                    std::cout << componentSpec(path) << ": does not answer; waiting for it\n";
                reported_down[path] = true;
                continue;
            }
            if (object == objects[path]) {
                reported_down[path] = false; // the same program answers again
                continue;
            }
            std::cout << componentSpec(path)
                      << (objects[path].empty() ? ": registered" : ": a new object")
                      << "; applying its part of " << file << "\n";
            reported_down[path] = false;
            apply.componentPart(path);
            objects[path] = object;
        }
        for (const auto& connection : profile.connections) {
            if (g_stop)
                break;
            const std::string& a = connection.source.componentPath;
            const std::string& b = connection.target.componentPath;
            if (reported_down[a] || reported_down[b] || objects[a].empty() || objects[b].empty())
                continue;
            if (apply.connectionHeld(connection))
                continue;
            std::cout << "connection gone: " << componentSpec(a) << ":"
                      << connection.source.portName << " " << componentSpec(b) << ":"
                      << connection.target.portName << "\n";
            apply.connect(connection);
        }
    }
    std::cout << "up: stopped\n";
    return 0;
}

} // namespace

void registerUpVerb(VerbTable& table)
{
    const Verb* connect_verb = table.find("connect");
    const Verb* call_verb = table.find("call");
    VerbFunction connect = connect_verb ? connect_verb->run : VerbFunction();
    VerbFunction call = call_verb ? call_verb->run : VerbFunction();
    table.add({"up", "FILE [--timeout S] [--watch]",
               "wait (60 s by default) for FILE's required components, restore FILE; with --watch\n"
               "      re-apply a component's part when it restarts or a connection is gone",
               [connect, call](Client& client, const std::vector<std::string>& args) {
                   return upVerb(client, args, connect, call);
               },
               "", "system"});
}

} // namespace rtctl
