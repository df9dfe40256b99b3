// Verbs over everything registered in the naming service: teardown (every
// connection of every component), find (components by name and type) and
// unbind (a name whose object no longer answers).
#include "VerbOptions.h"
#include "VerbTable.h"

#include <client/Client.h>

#include <omniORB4/omniORB.h>

#include <fnmatch.h>

#include <iostream>

namespace rtctl {

namespace {

// A peer that has stopped must not hold the whole verb.
constexpr CORBA::ULong kProbeTimeoutMs = 2000;

std::string instanceOf(const std::string& path)
{
    std::string last = path.substr(path.rfind('/') + 1);
    std::size_t dot = last.rfind(".rtc");
    return dot == std::string::npos ? last : last.substr(0, dot);
}

int teardownVerb(Client& client, const std::vector<std::string>& args)
{
    if (args.size() == 1)
        return teardownSystemFile(client, args[0]);
    if (!args.empty())
        throw UsageError("usage: rtctl teardown [FILE]");
    std::size_t total = 0;
    int failed = 0;
    for (auto& entry : client.listComponents(client.nameServer())) {
        try {
            omniORB::setClientCallTimeout(entry.object, kProbeTimeoutMs);
            RTC::RTObject_var comp = RTC::RTObject::_narrow(entry.object);
            if (CORBA::is_nil(comp))
                continue;
            total += disconnectPortsOf(comp, instanceOf(entry.path));
        } catch (const CORBA::Exception& e) {
            std::cerr << "rtctl: teardown: " << entry.path << " does not answer ("
                      << exceptionText(e) << ")" << std::endl;
            ++failed;
        } catch (const Error& e) {
            std::cerr << "rtctl: teardown: " << e.what() << std::endl;
            ++failed;
        }
    }
    std::cout << "disconnected " << total << " connection" << (total == 1 ? "" : "s") << std::endl;
    return failed == 0 ? 0 : 1;
}

bool globMatches(const std::string& pattern, const std::string& text)
{
    return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

int findVerb(Client& client, const std::vector<std::string>& args)
{
    std::string pattern = "*";
    std::string type;
    bool have_pattern = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--type")
            type = optionValue(args, i);
        else if (!have_pattern && args[i].compare(0, 2, "--") != 0)
            pattern = args[i], have_pattern = true;
        else
            throw UsageError("unexpected argument " + args[i]);
    }
    // A pattern with a slash is matched against the path, else the instance name.
    const bool by_path = pattern.find('/') != std::string::npos;
    for (auto& entry : client.listComponents(client.nameServer())) {
        const std::string subject = by_path ? entry.path : instanceOf(entry.path);
        if (!globMatches(pattern, subject) && !(by_path && globMatches("*" + pattern, entry.path)))
            continue;
        if (!type.empty()) {
            try {
                omniORB::setClientCallTimeout(entry.object, kProbeTimeoutMs);
                RTC::RTObject_var comp = RTC::RTObject::_narrow(entry.object);
                if (CORBA::is_nil(comp))
                    continue;
                RTC::ComponentProfile_var profile = comp->get_component_profile();
                if (!globMatches(type, profile->type_name.in()))
                    continue;
            } catch (const CORBA::Exception&) {
                continue; // a component that does not answer has no type to match
            }
        }
        std::cout << entry.path << "\n";
    }
    return 0;
}

// Whether the object answers at all: a dead process's reference fails to
// connect, a restarted one's says the object is gone.
bool answers(CORBA::Object_ptr object)
{
    try {
        omniORB::setClientCallTimeout(object, kProbeTimeoutMs);
        return !object->_non_existent();
    } catch (const CORBA::Exception&) {
        return false;
    }
}

int unbindVerb(Client& client, const std::vector<std::string>& args)
{
    std::string target;
    bool force = false;
    for (const std::string& arg : args) {
        if (arg == "--force")
            force = true;
        else if (target.empty() && arg.compare(0, 2, "--") != 0)
            target = arg;
        else
            throw UsageError("usage: rtctl unbind PATH [--force]");
    }
    if (target.empty())
        throw UsageError("usage: rtctl unbind PATH [--force]");
    std::string path;
    CORBA::Object_var object = client.resolveBinding(target, path);
    if (answers(object) && !force)
        throw Error(path + " still answers; unbind a live object with --force");
    client.unbind(path);
    std::cout << "unbound " << path << std::endl;
    return 0;
}

} // namespace

void registerSystemVerbs(VerbTable& table)
{
    table.add({"teardown", "[FILE]",
               "disconnect every connection between FILE's components, or of every registered\n"
               "      component",
               teardownVerb,
               "Components that do not answer are reported on standard error (exit status 1);\n"
               "the others are still torn down.\n",
               "connections"});
    table.add({"find", "[PATTERN] [--type TYPE]",
               "components whose instance name (or, with a slash, path) matches PATTERN", findVerb,
               "  PATTERN      a shell pattern (Comp*, *.host_cxt/*); all components without one\n"
               "  --type TYPE  only components of that type name (a pattern too)\n",
               "components"});
    table.add({"unbind", "PATH [--force]", "remove a name whose object no longer answers",
               unbindVerb,
               "  PATH     a naming path or instance name\n"
               "  --force  remove the name even though its object answers\n",
               "system"});
}

} // namespace rtctl
