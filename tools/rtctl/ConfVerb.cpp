// conf: the configuration sets of a component. A value is checked against
// the type and constraint the component declares before it is sent, and read
// back after; where nothing is declared rtctl says it could not check it.
#include "ConfDeclaration.h"
#include "VerbOptions.h"
#include "VerbTable.h"

#include <client/Client.h>

#include <rtm/idl/SDOPackageSkel.h>

#include <iostream>
#include <map>
#include <vector>

namespace rtctl {

namespace {

const char* const kConfUsage = "usage: rtctl conf COMP [list | get NAME | activate SET | set "
                               "[--set SET] [--force] NAME VALUE]";

using Values = std::map<std::string, std::string>;

Values valuesOf(const SDOPackage::ConfigurationSet& set)
{
    Values values;
    for (CORBA::ULong i = 0; i < set.configuration_data.length(); ++i)
        values[set.configuration_data[i].name.in()] = anyText(set.configuration_data[i].value);
    return values;
}

bool hiddenSet(const std::string& id)
{
    // "__widget__", "__constraints__", ...: what tools read, not a set to run with.
    return id.compare(0, 2, "__") == 0;
}

struct Configuration {
    SDOPackage::Configuration_var config;
    std::vector<SDOPackage::ConfigurationSet> sets;
    std::string active;

    const SDOPackage::ConfigurationSet* find(const std::string& id) const
    {
        for (const auto& set : sets)
            if (id == set.id.in())
                return &set;
        return nullptr;
    }
    std::string setNames() const
    {
        std::string names;
        for (const auto& set : sets)
            if (!hiddenSet(set.id.in()))
                names += (names.empty() ? "" : ", ") + std::string(set.id.in());
        return names.empty() ? "none" : names;
    }
};

Configuration readConfiguration(RTC::RTObject_ptr comp, const std::string& label)
{
    Configuration c;
    try {
        c.config = comp->get_configuration();
    } catch (const CORBA::Exception& e) {
        throw Error(label + " offers no configuration (" + exceptionText(e) + ")");
    }
    try {
        SDOPackage::ConfigurationSetList_var sets = c.config->get_configuration_sets();
        for (CORBA::ULong i = 0; i < sets->length(); ++i)
            c.sets.push_back(sets[i]);
        SDOPackage::ConfigurationSet_var active = c.config->get_active_configuration_set();
        c.active = active->id.in();
    } catch (const CORBA::Exception& e) {
        throw Error("cannot read the configuration of " + label + " (" + exceptionText(e) + ")");
    }
    return c;
}

const SDOPackage::ConfigurationSet& activeSetOf(const Configuration& c, const std::string& label)
{
    const SDOPackage::ConfigurationSet* set = c.find(c.active);
    if (set == nullptr)
        throw Error(label + " names " + c.active + " its active set but lists no such set");
    return *set;
}

int listSets(const Configuration& c)
{
    for (const auto& set : c.sets) {
        const std::string id = set.id.in();
        if (hiddenSet(id))
            continue;
        std::cout << "set " << id << (id == c.active ? " (active)" : "") << "\n";
        for (CORBA::ULong k = 0; k < set.configuration_data.length(); ++k)
            std::cout << "  " << set.configuration_data[k].name.in() << " = "
                      << anyText(set.configuration_data[k].value) << "\n";
    }
    return 0;
}

void activate(const Configuration& c, const std::string& id, const std::string& why)
{
    try {
        if (!c.config->activate_configuration_set(id.c_str()))
            throw Error("the component refused to activate configuration set " + id + why);
    } catch (const CORBA::Exception& e) {
        throw Error("cannot activate configuration set " + id + why + " (" + exceptionText(e) +
                    ")");
    }
}

int activateSet(RTC::RTObject_ptr comp, const Configuration& c, const std::string& label,
                const std::string& id)
{
    if (c.find(id) == nullptr || hiddenSet(id))
        throw Error(label + " has no configuration set " + id + " (sets: " + c.setNames() + ")");
    activate(c, id, "");
    Configuration after = readConfiguration(comp, label);
    if (after.active != id)
        throw Error(label + " still runs with configuration set " + after.active + ", not " + id);
    return 0;
}

Values declarationsFrom(const RTC::ComponentProfile& profile)
{
    Values values;
    for (CORBA::ULong i = 0; i < profile.properties.length(); ++i)
        values[profile.properties[i].name.in()] = anyText(profile.properties[i].value);
    return values;
}

int setValue(RTC::RTObject_ptr comp, const Configuration& c, const std::string& label,
             const std::string& set_id, const std::string& name, const std::string& value,
             bool force)
{
    const SDOPackage::ConfigurationSet* set = c.find(set_id);
    if (set == nullptr || hiddenSet(set_id))
        throw Error(label + " has no configuration set " + set_id + " (sets: " + c.setNames() +
                    ")");
    const Values values = valuesOf(*set);
    if (values.count(name) == 0)
        throw Error(label + " has no configuration parameter " + name +
                    (set_id == c.active ? "" : " in set " + set_id));

    RTC::ComponentProfile_var profile = comp->get_component_profile();
    const SDOPackage::ConfigurationSet* types = c.find("__type__");
    const SDOPackage::ConfigurationSet* constraints = c.find("__constraints__");
    const ConfDeclaration declaration =
        declarationOf(name, declarationsFrom(profile.in()), types ? valuesOf(*types) : Values{},
                      constraints ? valuesOf(*constraints) : Values{});
    ConfCheck check = checkConfValue(name, declaration, value);
    if (!check.problem.empty() && !force)
        throw Error(check.problem + " (--force sends it all the same)");
    if (force)
        check.checked = true; // the operator chose not to check

    SDOPackage::ConfigurationSet change;
    change.id = set->id;
    change.description = set->description;
    change.configuration_data.length(1);
    change.configuration_data[0].name = name.c_str();
    change.configuration_data[0].value <<= value.c_str();
    try {
        if (!c.config->set_configuration_set_values(change))
            throw Error("the component refused " + name + " = " + value);
    } catch (const CORBA::Exception& e) {
        throw Error("cannot set " + name + " (" + exceptionText(e) + ")");
    }
    // The middleware's components apply a changed set only when it is
    // activated (ours apply at once, and take this as a no-op).
    if (set_id == c.active)
        activate(c, set_id, " after setting " + name);

    std::string stored;
    try {
        SDOPackage::ConfigurationSet_var back = c.config->get_configuration_set(set_id.c_str());
        Values now = valuesOf(back.in());
        stored = now.count(name) ? now[name] : "(nothing)";
    } catch (const CORBA::Exception& e) {
        throw Error("set " + name + " but cannot read it back (" + exceptionText(e) + ")");
    }
    if (stored != value)
        throw Error(label + " holds " + name + " = " + stored + ", not " + value);
    if (!check.checked)
        std::cout << name << " = " << value << " stored; " << label
                  << (check.unchecked.empty()
                          ? " declares no type or constraint for it"
                          : " declares " + check.unchecked + ", which rtctl does not read")
                  << ", so the value could not be checked\n";
    return 0;
}

int confVerb(Client& client, const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError(kConfUsage);
    const std::string& label = args[0];
    RTC::RTObject_var comp = client.resolveComponent(label);
    Configuration c = readConfiguration(comp, label);
    if (args.size() == 1) {
        const SDOPackage::ConfigurationSet& active = activeSetOf(c, label);
        for (CORBA::ULong i = 0; i < active.configuration_data.length(); ++i)
            std::cout << active.configuration_data[i].name.in() << " = "
                      << anyText(active.configuration_data[i].value) << "\n";
        return 0;
    }
    if (args.size() == 2 && args[1] == "list")
        return listSets(c);
    if (args[1] == "get" && args.size() == 3) {
        const Values values = valuesOf(activeSetOf(c, label));
        auto found = values.find(args[2]);
        if (found == values.end())
            throw Error(label + " has no configuration parameter " + args[2]);
        std::cout << found->second << "\n";
        return 0;
    }
    if (args[1] == "activate" && args.size() == 3)
        return activateSet(comp, c, label, args[2]);
    if (args[1] == "set") {
        std::string set_id = c.active;
        bool force = false;
        std::vector<std::string> rest;
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--set")
                set_id = optionValue(args, i);
            else if (args[i] == "--force")
                force = true;
            else
                rest.push_back(args[i]);
        }
        if (rest.size() == 2)
            return setValue(comp, c, label, set_id, rest[0], rest[1], force);
    }
    throw UsageError(kConfUsage);
}

} // namespace

void registerConfVerb(VerbTable& table)
{
    table.add({"conf",
               "COMP [list | get NAME | activate SET | set [--set SET] [--force] NAME VALUE]",
               "show the active set's values, list the sets, read a value, switch the active set,\n"
               "      or set a value (in the active set unless --set)",
               confVerb,
               "  list      every set with its values; the active one marked\n"
               "  activate SET  run with that set\n"
               "  set       checks VALUE against the type and constraint the component declares\n"
               "            (conf.__type__.NAME, conf.__constraints__.NAME) and refuses what does\n"
               "            not fit; reads it back and fails on a difference; says so when\n"
               "            nothing is declared to check it by. A set of the active set is\n"
               "            activated again, which the middleware's components wait for\n"
               "  --force   send a value that does not fit the declaration: the component judges\n",
               "configuration"});
}

} // namespace rtctl
