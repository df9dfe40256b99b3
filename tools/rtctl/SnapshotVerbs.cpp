// save and restore: a running system written to a file, and rebuilt from it
// after a program restarted. restore leaves alone what is already as saved:
// connections that exist, values that are equal, states that match.
#include "Client.h"
#include "SystemSnapshot.h"

#include <rtm/idl/SDOPackageSkel.h>

#include <fstream>
#include <iostream>
#include <set>

namespace rtctl {

namespace {

SavedComponent saveComponent(Client& client, RTC::RTObject_ptr comp)
{
    SavedComponent saved;
    RTC::ComponentProfile_var profile = comp->get_component_profile();
    saved.name = profile->instance_name.in();
    RTC::ExecutionContext_var context = client.ownContext(comp);
    saved.state = stateName(context->get_component_state(comp));
    try {
        SDOPackage::Configuration_var config = comp->get_configuration();
        SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
        saved.activeSet = active->id.in();
        for (CORBA::ULong i = 0; i < active->configuration_data.length(); ++i)
            saved.values.emplace_back(active->configuration_data[i].name.in(),
                                      anyText(active->configuration_data[i].value));
    } catch (const CORBA::Exception&) {
        // A component without a configuration interface keeps only its state.
    }
    return saved;
}

// The connections on comp's ports not seen before (by connector id).
void saveConnections(RTC::RTObject_ptr comp, std::set<std::string>& seen,
                     std::vector<SavedConnection>& out)
{
    RTC::PortServiceList_var ports = comp->get_ports();
    for (CORBA::ULong i = 0; i < ports->length(); ++i) {
        RTC::ConnectorProfileList_var connectors = ports[i]->get_connector_profiles();
        for (CORBA::ULong c = 0; c < connectors->length(); ++c) {
            const RTC::ConnectorProfile& connector = connectors[c];
            if (connector.ports.length() != 2 || !seen.insert(connector.connector_id.in()).second)
                continue;
            SavedConnection saved;
            saved.name = connector.name.in();
            try {
                RTC::PortProfile_var from = connector.ports[0]->get_port_profile();
                RTC::PortProfile_var to = connector.ports[1]->get_port_profile();
                saved.from = portSpecFromProfileName(from->name.in());
                saved.to = portSpecFromProfileName(to->name.in());
            } catch (const CORBA::Exception& e) {
                std::cerr << "rtctl: save: connection " << saved.name
                          << " has a port that does not answer (" << exceptionText(e)
                          << "); left out\n";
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
    if (args.size() != 1)
        throw UsageError("usage: rtctl save FILE");
    SystemSnapshot snapshot;
    std::set<std::string> seen;
    int left_out = 0;
    for (auto& entry : client.listComponents(client.nameServer())) {
        try {
            RTC::RTObject_var comp = RTC::RTObject::_narrow(entry.object);
            if (CORBA::is_nil(comp))
                continue;
            snapshot.components.push_back(saveComponent(client, comp));
            saveConnections(comp, seen, snapshot.connections);
        } catch (const CORBA::Exception& e) {
            std::cerr << "rtctl: save: " << entry.path << " does not answer (" << exceptionText(e)
                      << "); left out\n";
            ++left_out;
        } catch (const Error& e) {
            std::cerr << "rtctl: save: " << entry.path << ": " << e.what() << "; left out\n";
            ++left_out;
        }
    }
    std::ofstream out(args[0]);
    out << writeSnapshot(snapshot);
    out.close();
    if (!out)
        throw Error("save: cannot write " + args[0]);
    std::cout << "saved " << snapshot.components.size() << " components and "
              << snapshot.connections.size() << " connections to " << args[0] << "\n";
    return left_out == 0 ? 0 : 1;
}

// The id of a connection of port `from` that includes port `to`; "" if none.
std::string connectionBetween(RTC::PortService_ptr from, RTC::PortService_ptr to)
{
    RTC::ConnectorProfileList_var connectors = from->get_connector_profiles();
    for (CORBA::ULong i = 0; i < connectors->length(); ++i)
        for (CORBA::ULong p = 0; p < connectors[i].ports.length(); ++p) {
            try {
                if (connectors[i].ports[p]->_is_equivalent(to))
                    return connectors[i].connector_id.in();
            } catch (const CORBA::Exception&) { }
        }
    return "";
}

bool holdsConnection(RTC::PortService_ptr port, const std::string& id)
{
    RTC::ConnectorProfileList_var connectors = port->get_connector_profiles();
    for (CORBA::ULong i = 0; i < connectors->length(); ++i)
        if (id == connectors[i].connector_id.in())
            return true;
    return false;
}

// Connects unless both ends hold the connection already. A half that only
// one end still holds (its peer restarted) is ended first.
void restoreConnection(Client& client, const SavedConnection& saved, const VerbFunction& connect)
{
    RTC::RTObject_var from_comp, to_comp;
    RTC::PortService_var from = client.resolvePort(saved.from, from_comp.out());
    RTC::PortService_var to = client.resolvePort(saved.to, to_comp.out());
    std::string id = connectionBetween(from, to);
    if (!id.empty() && holdsConnection(to, id)) {
        std::cout << "exists: " << saved.from << " " << saved.to << "\n";
        return;
    }
    if (!id.empty())
        from->disconnect(id.c_str());
    std::vector<std::string> args{saved.from, saved.to};
    for (const auto& property : saved.properties)
        args.insert(args.end(), {"--property", property.first + "=" + property.second});
    connect(client, args);
    std::cout << "connected " << saved.from << " " << saved.to << "\n";
}

void restoreConfiguration(Client& client, const SavedComponent& saved)
{
    if (saved.activeSet.empty())
        return;
    RTC::RTObject_var comp = client.resolveComponent(saved.name);
    SDOPackage::Configuration_var config = comp->get_configuration();
    SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
    if (saved.activeSet != active->id.in()) {
        config->activate_configuration_set(saved.activeSet.c_str());
        active = config->get_active_configuration_set();
        std::cout << saved.name << ": configuration set " << saved.activeSet << " activated\n";
    }
    SDOPackage::ConfigurationSet change;
    change.id = active->id;
    change.description = active->description;
    for (const auto& value : saved.values) {
        bool same = false;
        for (CORBA::ULong i = 0; i < active->configuration_data.length(); ++i)
            if (value.first == active->configuration_data[i].name.in())
                same = value.second == anyText(active->configuration_data[i].value);
        if (same)
            continue;
        CORBA::ULong at = change.configuration_data.length();
        change.configuration_data.length(at + 1);
        change.configuration_data[at].name = value.first.c_str();
        change.configuration_data[at].value <<= value.second.c_str();
    }
    if (change.configuration_data.length() == 0)
        return;
    if (!config->set_configuration_set_values(change))
        throw Error(saved.name + " refused its configuration values");
    std::cout << saved.name << ": " << change.configuration_data.length()
              << " configuration values set\n";
}

void restoreState(Client& client, const SavedComponent& saved)
{
    RTC::RTObject_var comp = client.resolveComponent(saved.name);
    RTC::ExecutionContext_var context = client.ownContext(comp);
    std::string now = stateName(context->get_component_state(comp));
    if (now == saved.state || saved.state == "ERROR")
        return;
    RTC::ReturnCode_t result = RTC::RTC_OK;
    if (saved.state == "ACTIVE" && now == "INACTIVE")
        result = context->activate_component(comp);
    else if (saved.state == "INACTIVE" && now == "ACTIVE")
        result = context->deactivate_component(comp);
    else
        throw Error(saved.name + " is " + now + ", saved " + saved.state + ": left as it is");
    if (result != RTC::RTC_OK)
        throw Error(saved.name + ": " + (saved.state == "ACTIVE" ? "activate" : "deactivate") +
                    " answered " + returnCodeName(result));
    std::cout << saved.name << ": " << (saved.state == "ACTIVE" ? "activated" : "deactivated")
              << "\n";
}

int restoreVerb(Client& client, const std::vector<std::string>& args, const VerbFunction& connect)
{
    if (args.size() != 1)
        throw UsageError("usage: rtctl restore FILE");
    std::ifstream in(args[0]);
    if (!in)
        throw Error("restore: cannot read " + args[0]);
    SystemSnapshot snapshot;
    std::string problem;
    if (!readSnapshot(in, snapshot, problem))
        throw Error("restore: " + args[0] + ":" + problem);
    if (!connect && !snapshot.connections.empty())
        throw Error("restore: this rtctl was built without its data-port verbs and cannot connect");

    // Connections and values first, so a component starts with them.
    int failed = 0;
    auto attempt = [&](const std::string& what, const auto& step) {
        try {
            step();
        } catch (const Error& e) {
            std::cerr << "rtctl: restore: " << what << ": " << e.what() << "\n";
            ++failed;
        } catch (const CORBA::Exception& e) {
            std::cerr << "rtctl: restore: " << what << ": " << exceptionText(e) << "\n";
            ++failed;
        }
    };
    for (const auto& connection : snapshot.connections)
        attempt(connection.from + " " + connection.to,
                [&] { restoreConnection(client, connection, connect); });
    for (const auto& component : snapshot.components)
        attempt(component.name, [&] { restoreConfiguration(client, component); });
    for (const auto& component : snapshot.components)
        attempt(component.name, [&] { restoreState(client, component); });
    return failed == 0 ? 0 : 1;
}

} // namespace

void registerSnapshotVerbs(VerbTable& table)
{
    table.add({"save", "FILE",
               "write the components' states, configuration and connections to FILE", saveVerb});
    // restore connects through the connect verb, so both make the same connections.
    const Verb* connect_verb = table.find("connect");
    VerbFunction connect = connect_verb ? connect_verb->run : VerbFunction();
    table.add({"restore", "FILE", "rebuild what FILE holds, skipping what exists",
               [connect](Client& client, const std::vector<std::string>& args) {
                   return restoreVerb(client, args, connect);
               }});
}

} // namespace rtctl
