// save and restore: a running system written to a system file (RTSProfile)
// and rebuilt from it after a program restarted. restore leaves alone what
// is already as saved: connections that exist, values that are equal,
// components that are active.
#include "SystemApply.h"
#include "VerbOptions.h"
#include "VerbTable.h"

#include <client/Client.h>
#include <client/SystemProfile.h>

#include <rtm/idl/SDOPackageSkel.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>

namespace rtctl {

namespace {

std::string propertyOf(const SDOPackage::NVList& list, const char* key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        if (std::string(list[i].name.in()) == key)
            return anyText(list[i].value);
    return "";
}

ProfileComponent saveComponent(Client& client, const ComponentEntry& entry, RTC::RTObject_ptr comp,
                               bool& active)
{
    ProfileComponent saved;
    RTC::ComponentProfile_var profile = comp->get_component_profile();
    saved.path = pathUriFromListing(entry.path);
    saved.instanceName = profile->instance_name.in();
    saved.typeName = profile->type_name.in();
    saved.componentId = std::string("RTC:") + profile->vendor.in() + ":" + profile->category.in() +
        ":" + profile->type_name.in() + ":" + profile->version.in();
    RTC::ExecutionContext_var context = client.ownContext(comp);
    active = context->get_component_state(comp) == RTC::ACTIVE_STATE;
    saved.rate = context->get_rate();
    saved.contextKind = "PeriodicExecutionContext";
    try {
        SDOPackage::Configuration_var config = comp->get_configuration();
        SDOPackage::ConfigurationSetList_var sets = config->get_configuration_sets();
        for (CORBA::ULong s = 0; s < sets->length(); ++s) {
            ProfileConfigurationSet set;
            set.id = sets[s].id.in();
            for (CORBA::ULong i = 0; i < sets[s].configuration_data.length(); ++i)
                set.values.emplace_back(sets[s].configuration_data[i].name.in(),
                                        anyText(sets[s].configuration_data[i].value));
            saved.sets.push_back(set);
        }
        SDOPackage::ConfigurationSet_var current = config->get_active_configuration_set();
        saved.activeSet = current->id.in();
    } catch (const CORBA::Exception&) {
        // A component without a configuration interface keeps no sets.
    }
    return saved;
}

struct Listed {
    ComponentEntry entry;
    RTC::RTObject_var object;
    const ProfileComponent* saved = nullptr;
};

// The end of a connection at port: which listed component owns it.
bool saveEnd(RTC::PortService_ptr port, const std::vector<Listed>& listed, ProfilePortEnd& end,
             bool& service)
{
    RTC::PortProfile_var profile = port->get_port_profile();
    end.portName = profile->name.in();
    service = service || propertyOf(profile->properties, "port.port_type") == "CorbaPort";
    for (const auto& item : listed) {
        if (!item.saved || CORBA::is_nil(profile->owner))
            continue;
        if (item.object->_is_equivalent(profile->owner)) {
            end.componentPath = item.saved->path;
            end.instanceName = item.saved->instanceName;
            end.componentId = item.saved->componentId;
            return true;
        }
    }
    return false;
}

void saveConnections(RTC::RTObject_ptr comp, const std::vector<Listed>& listed,
                     std::set<std::string>& seen, std::vector<ProfileConnection>& out)
{
    RTC::PortServiceList_var ports = comp->get_ports();
    for (CORBA::ULong i = 0; i < ports->length(); ++i) {
        RTC::ConnectorProfileList_var connectors = ports[i]->get_connector_profiles();
        for (CORBA::ULong c = 0; c < connectors->length(); ++c) {
            const RTC::ConnectorProfile& connector = connectors[c];
            if (connector.ports.length() != 2 || !seen.insert(connector.connector_id.in()).second)
                continue;
            ProfileConnection saved;
            saved.id = connector.connector_id.in();
            saved.name = connector.name.in();
            bool found = false;
            try {
                found = saveEnd(connector.ports[0], listed, saved.source, saved.servicePort) &&
                    saveEnd(connector.ports[1], listed, saved.target, saved.servicePort);
            } catch (const CORBA::Exception& e) {
                std::cerr << "rtctl: save: connection " << saved.name
                          << " has a port that does not answer (" << exceptionText(e)
                          << "); left out\n";
                continue;
            }
            if (!found) {
                std::cerr << "rtctl: save: connection " << saved.name
                          << " has an end on a component not in the naming service; left out\n";
                continue;
            }
            for (CORBA::ULong k = 0; k < connector.properties.length(); ++k) {
                std::string key = connector.properties[k].name.in();
                if (isRestorableProperty(key))
                    saved.properties.emplace_back(key, anyText(connector.properties[k].value));
            }
            out.push_back(saved);
        }
    }
}

int saveVerb(Client& client, const std::vector<std::string>& args)
{
    std::string file;
    std::vector<ProfileCall> added;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--call") {
            ProfileCall call;
            std::string problem;
            if (!parseCallText(optionValue(args, i), call, problem))
                throw UsageError("--call: " + problem);
            added.push_back(call);
        } else if (file.empty()) {
            file = args[i];
        } else {
            throw UsageError("usage: rtctl save FILE [--call \"COMP:PORT INSTANCE OPERATION "
                             "[INTEGER]\"]...");
        }
    }
    if (file.empty())
        throw UsageError("usage: rtctl save FILE [--call \"COMP:PORT INSTANCE OPERATION "
                         "[INTEGER]\"]...");

    SystemProfile profile;
    // The calls of the file being replaced stay: no component holds them.
    SystemProfile previous;
    std::string ignored;
    if (readSystemFile(file, previous, ignored) && !previous.calls.empty()) {
        profile.calls = previous.calls;
        std::cout << "kept " << previous.calls.size() << " call steps of " << file << "\n";
    }
    // A call names its component by path, as the rest of the file does.
    for (auto& call : added) {
        std::string full;
        RTC::RTObject_var named = client.resolveComponent(call.componentPath, &full);
        call.componentPath = pathUriFromListing(full);
        profile.calls.push_back(call);
    }

    int left_out = 0;
    std::vector<Listed> listed;
    for (auto& entry : client.listComponents(client.nameServer())) {
        Listed item{entry, RTC::RTObject::_nil(), nullptr};
        try {
            item.object = RTC::RTObject::_narrow(entry.object);
            if (CORBA::is_nil(item.object))
                continue;
            bool active = false;
            profile.components.push_back(saveComponent(client, entry, item.object, active));
            if (active)
                profile.activation.push_back(profile.components.back().path);
            listed.push_back(item);
        } catch (const CORBA::Exception& e) {
            std::cerr << "rtctl: save: " << entry.path << " does not answer (" << exceptionText(e)
                      << "); left out\n";
            ++left_out;
        } catch (const Error& e) {
            std::cerr << "rtctl: save: " << entry.path << ": " << e.what() << "; left out\n";
            ++left_out;
        }
    }
    for (std::size_t i = 0; i < listed.size(); ++i)
        listed[i].saved = &profile.components[i];
    std::set<std::string> seen;
    for (const auto& item : listed) {
        try {
            saveConnections(item.object, listed, seen, profile.connections);
        } catch (const CORBA::Exception& e) {
            std::cerr << "rtctl: save: connections of " << item.entry.path << " ("
                      << exceptionText(e) << "); left out\n";
            ++left_out;
        }
    }
    // Written beside and renamed, so a failed save leaves the old file.
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary);
        out << writeSystemProfile(profile);
        out.close();
        if (!out || std::rename(temporary.c_str(), file.c_str()) != 0) {
            std::remove(temporary.c_str());
            throw Error("save: cannot write " + file);
        }
    }
    std::cout << "saved " << profile.components.size() << " components and "
              << profile.connections.size() << " connections to " << file << "\n";
    return left_out == 0 ? 0 : 1;
}

int restoreVerb(Client& client, const std::vector<std::string>& args, const VerbFunction& connect,
                const VerbFunction& call)
{
    if (args.size() != 1)
        throw UsageError("usage: rtctl restore FILE");
    // The whole file is read before anything changes.
    SystemProfile profile = loadSystemFile(args[0]);
    SystemApply apply(client, profile, connect, call, "restore");
    return apply.all() == 0 ? 0 : 1;
}

VerbFunction verbNamed(const VerbTable& table, const char* name)
{
    const Verb* verb = table.find(name);
    return verb ? verb->run : VerbFunction();
}

} // namespace

void registerSnapshotVerbs(VerbTable& table)
{
    table.add({"save", "FILE [--call \"COMP:PORT INSTANCE OPERATION [INTEGER]\"]...",
               "write the system (components by path, configuration sets, connections, activation\n"
               "      order, call steps) to FILE as an RTSProfile; FILE's call steps are kept",
               saveVerb, "", "system"});
    // restore connects and calls through those verbs, so both act the same.
    VerbFunction connect = verbNamed(table, "connect");
    VerbFunction call = verbNamed(table, "call");
    table.add({"restore", "FILE", "rebuild what FILE holds, skipping what exists",
               [connect, call](Client& client, const std::vector<std::string>& args) {
                   return restoreVerb(client, args, connect, call);
               },
               "", "system"});
}

} // namespace rtctl
