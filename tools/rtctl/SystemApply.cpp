#include "SystemApply.h"

#include <rtm/idl/SDOPackageSkel.h>

#include <omniORB4/CORBA.h>

#include <unistd.h>

#include <cmath>
#include <iostream>

namespace rtctl {

namespace {

std::string portLabel(const ProfilePortEnd& end)
{
    return componentSpec(end.componentPath) + ":" + end.portName;
}

bool sameValues(const SDOPackage::ConfigurationSet& existing, const NamedValues& wanted,
                SDOPackage::ConfigurationSet& change)
{
    change.id = existing.id;
    change.description = existing.description;
    for (const auto& value : wanted) {
        bool same = false;
        for (CORBA::ULong i = 0; i < existing.configuration_data.length(); ++i)
            if (value.first == existing.configuration_data[i].name.in())
                same = value.second == anyText(existing.configuration_data[i].value);
        if (same)
            continue;
        CORBA::ULong at = change.configuration_data.length();
        change.configuration_data.length(at + 1);
        change.configuration_data[at].name = value.first.c_str();
        change.configuration_data[at].value <<= value.second.c_str();
    }
    return change.configuration_data.length() == 0;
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

// The file's name for the connection, else "Comp0:port_Other0:port" as
// rtctl connect names one: readable in `rtctl cat` whatever the paths.
std::string connectionName(const ProfileConnection& connection)
{
    if (!connection.name.empty())
        return connection.name;
    auto end = [](const ProfilePortEnd& port) {
        const std::string prefix = port.instanceName + ".";
        std::string name = port.portName.compare(0, prefix.size(), prefix) == 0
            ? port.portName.substr(prefix.size())
            : port.portName;
        return port.instanceName + ":" + name;
    };
    return end(connection.source) + "_" + end(connection.target);
}

} // namespace

SystemApply::SystemApply(Client& client, const SystemProfile& profile, VerbFunction connect,
                         VerbFunction call, std::string verb)
    : m_client(client)
    , m_profile(profile)
    , m_connect(std::move(connect))
    , m_call(std::move(call))
    , m_verb(std::move(verb))
{ }

bool SystemApply::attempt(const std::string& what, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const Error& e) {
        std::cerr << "rtctl: " << m_verb << ": " << what << ": " << e.what() << "\n";
    } catch (const CORBA::Exception& e) {
        std::cerr << "rtctl: " << m_verb << ": " << what << ": " << exceptionText(e) << "\n";
    }
    return false;
}

bool SystemApply::configure(const ProfileComponent& component)
{
    const std::string name = componentSpec(component.path);
    return attempt(name + ": configuration", [&] {
        RTC::RTObject_var comp = m_client.resolveComponent(componentSpec(component.path));
        if (!component.sets.empty()) {
            SDOPackage::Configuration_var config = comp->get_configuration();
            SDOPackage::ConfigurationSetList_var sets = config->get_configuration_sets();
            SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
            bool active_changed = false;
            for (const auto& set : component.sets) {
                const SDOPackage::ConfigurationSet* existing = nullptr;
                for (CORBA::ULong i = 0; i < sets->length(); ++i)
                    if (set.id == sets[i].id.in())
                        existing = &sets[i];
                SDOPackage::ConfigurationSet change;
                if (!existing) {
                    change.id = set.id.c_str();
                    change.description = "";
                    SDOPackage::ConfigurationSet empty;
                    empty.id = set.id.c_str();
                    sameValues(empty, set.values, change);
                    if (!config->add_configuration_set(change))
                        throw Error("configuration set " + set.id + " refused");
                    std::cout << name << ": configuration set " << set.id << " added\n";
                } else if (!sameValues(*existing, set.values, change)) {
                    if (!config->set_configuration_set_values(change))
                        throw Error("configuration set " + set.id + " refused its values");
                    std::cout << name << ": configuration set " << set.id << ": "
                              << change.configuration_data.length() << " values set\n";
                } else {
                    continue;
                }
                active_changed = active_changed || set.id == component.activeSet;
            }
            if (!component.activeSet.empty() &&
                (active_changed || component.activeSet != active->id.in())) {
                if (!config->activate_configuration_set(component.activeSet.c_str()))
                    throw Error("configuration set " + component.activeSet +
                                " could not be activated");
                std::cout << name << ": configuration set " << component.activeSet
                          << " activated\n";
            }
        }
        if (component.rate > 0) {
            RTC::ExecutionContext_var context = m_client.ownContext(comp);
            double now = context->get_rate();
            if (std::fabs(now - component.rate) > 1e-6) {
                if (context->set_rate(component.rate) != RTC::RTC_OK)
                    throw Error("execution context refused rate " + std::to_string(component.rate));
                std::cout << name << ": rate " << component.rate << " Hz\n";
            }
        }
    });
}

bool SystemApply::connectionHeld(const ProfileConnection& connection)
{
    try {
        RTC::RTObject_var from_comp, to_comp;
        RTC::PortService_var from =
            m_client.resolvePort(portLabel(connection.source), from_comp.out());
        RTC::PortService_var to = m_client.resolvePort(portLabel(connection.target), to_comp.out());
        // Asked every period by the watcher: a peer that is cut off answers
        // within 2 s or counts as not holding it.
        omniORB::setClientCallTimeout(from, 2000);
        omniORB::setClientCallTimeout(to, 2000);
        std::string id = connectionBetween(from, to);
        return !id.empty() && holdsConnection(to, id);
    } catch (const Error&) {
    } catch (const CORBA::Exception&) { }
    return false;
}

bool SystemApply::connect(const ProfileConnection& connection)
{
    const std::string from_label = portLabel(connection.source);
    const std::string to_label = portLabel(connection.target);
    return attempt(from_label + " " + to_label, [&] {
        RTC::RTObject_var from_comp, to_comp;
        RTC::PortService_var from = m_client.resolvePort(from_label, from_comp.out());
        RTC::PortService_var to = m_client.resolvePort(to_label, to_comp.out());
        std::string id = connectionBetween(from, to);
        if (!id.empty() && holdsConnection(to, id)) {
            std::cout << "exists: " << from_label << " " << to_label << "\n";
            return;
        }
        if (!id.empty())
            from->disconnect(id.c_str());
        if (!m_connect)
            throw Error("this rtctl was built without its connect verb");
        std::vector<std::string> args{from_label, to_label, "--name", connectionName(connection)};
        for (const auto& property : connection.properties)
            if (isRestorableProperty(property.first))
                args.insert(args.end(), {"--property", property.first + "=" + property.second});
        m_connect(m_client, args);
        std::cout << "connected " << from_label << " " << to_label << "\n";
    });
}

bool SystemApply::activate(const std::string& path)
{
    return attempt(componentSpec(path), [&] {
        RTC::RTObject_var comp = m_client.resolveComponent(componentSpec(path));
        RTC::ExecutionContext_var context = m_client.ownContext(comp);
        RTC::LifeCycleState state = context->get_component_state(comp);
        if (state == RTC::ACTIVE_STATE)
            return;
        if (state != RTC::INACTIVE_STATE)
            throw Error(std::string("is ") + stateName(state) + ": not activated");
        RTC::ReturnCode_t result = context->activate_component(comp);
        if (result != RTC::RTC_OK)
            throw Error(std::string("activate answered ") + returnCodeName(result));
        std::cout << componentSpec(path) << ": activated\n";
    });
}

bool SystemApply::call(const ProfileCall& call)
{
    return attempt("call " + callText(call), [&] {
        if (!m_call)
            throw Error("this rtctl was built without its call verb");
        std::vector<std::string> args{componentSpec(call.componentPath) + ":" + call.port,
                                      call.instance, call.operation};
        if (call.hasArgument)
            args.push_back(std::to_string(call.argument));
        m_call(m_client, args);
        std::cout << "called " << callText(call) << "\n";
    });
}

int SystemApply::all()
{
    int failed = 0;
    for (const auto& component : m_profile.components)
        failed += configure(component) ? 0 : 1;
    for (const auto& connection : m_profile.connections)
        failed += connect(connection) ? 0 : 1;
    for (const auto& path : m_profile.activation)
        failed += activate(path) ? 0 : 1;
    for (const auto& step : m_profile.calls)
        failed += call(step) ? 0 : 1;
    return failed;
}

int SystemApply::componentPart(const std::string& path)
{
    int failed = 0;
    if (const ProfileComponent* component = findComponent(m_profile, path))
        failed += configure(*component) ? 0 : 1;
    for (const auto& connection : m_profile.connections)
        if (connection.source.componentPath == path || connection.target.componentPath == path)
            failed += connect(connection) ? 0 : 1;
    for (const auto& activation : m_profile.activation)
        if (activation == path)
            failed += activate(activation) ? 0 : 1;
    for (const auto& step : m_profile.calls)
        if (step.componentPath == path)
            failed += call(step) ? 0 : 1;
    return failed;
}

SystemProfile loadSystemFile(const std::string& path)
{
    SystemProfile profile;
    std::string problem;
    if (!readSystemFile(path, profile, problem))
        throw Error(path + ": " + problem);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        expandHost(profile, host);
    return profile;
}

} // namespace rtctl
