// Verbs on whole components: listing, profile, state changes,
// configuration, exit.
#include "VerbTable.h"

#include <client/Client.h>

#include <rtm/idl/SDOPackageSkel.h>

#include <omniORB4/omniORB.h>

#include <iostream>

namespace rtctl {

namespace {

void expectArgs(const std::vector<std::string>& args, std::size_t min, std::size_t max,
                const char* usage)
{
    if (args.size() < min || args.size() > max)
        throw UsageError(std::string("usage: rtctl ") + usage);
}

std::string componentState(Client& client, RTC::RTObject_ptr comp)
{
    RTC::ExecutionContext_var context = client.ownContext(comp);
    return stateName(context->get_component_state(comp));
}

int listVerb(Client& client, const std::vector<std::string>& args)
{
    expectArgs(args, 0, 0, "ls");
    for (auto& entry : client.listComponents(client.nameServer())) {
        std::string state;
        try {
            RTC::RTObject_var comp = RTC::RTObject::_narrow(entry.object);
            state = CORBA::is_nil(comp) ? "NOT-A-COMPONENT" : componentState(client, comp);
        } catch (const CORBA::Exception&) {
            state = "UNREACHABLE";
        } catch (const Error&) {
            state = "NO-CONTEXT";
        }
        std::cout << entry.path << " " << state << "\n";
    }
    return 0;
}

int stateVerb(Client& client, const std::vector<std::string>& args)
{
    expectArgs(args, 1, 1, "state COMP");
    RTC::RTObject_var comp = client.resolveComponent(args[0]);
    std::cout << componentState(client, comp) << "\n";
    return 0;
}

enum class Change { Activate, Deactivate, Reset };

int changeState(Client& client, const std::vector<std::string>& args, Change change,
                const char* usage)
{
    expectArgs(args, 1, 1, usage);
    RTC::RTObject_var comp = client.resolveComponent(args[0]);
    RTC::ExecutionContext_var context = client.ownContext(comp);
    RTC::ReturnCode_t result = change == Change::Activate ? context->activate_component(comp)
        : change == Change::Deactivate                    ? context->deactivate_component(comp)
                                                          : context->reset_component(comp);
    if (result != RTC::RTC_OK) {
        throw Error(std::string(usage).substr(0, std::string(usage).find(' ')) + " " + args[0] +
                    ": " + returnCodeName(result) + " (state " + componentState(client, comp) +
                    ")");
    }
    return 0;
}

const char* polarityName(RTC::PortInterfacePolarity polarity)
{
    return polarity == RTC::PROVIDED ? "provided" : "required";
}

std::string propertyOf(const RTC::NVList& list, const char* key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        if (std::string(list[i].name.in()) == key)
            return anyText(list[i].value);
    return "";
}

void printPort(Client& client, const RTC::PortProfile& port)
{
    std::string type = propertyOf(port.properties, "port.port_type");
    std::cout << "Port: " << port.name.in() << (type.empty() ? "" : " (" + type + ")") << "\n";
    for (CORBA::ULong i = 0; i < port.interfaces.length(); ++i) {
        const RTC::PortInterfaceProfile& itf = port.interfaces[i];
        std::cout << "  Interface: " << itf.instance_name.in() << " " << itf.type_name.in() << " "
                  << polarityName(itf.polarity) << "\n";
    }
    for (CORBA::ULong i = 0; i < port.properties.length(); ++i) {
        std::string name = port.properties[i].name.in();
        if (name.compare(0, 9, "dataport.") == 0)
            std::cout << "  " << name << ": " << anyText(port.properties[i].value) << "\n";
    }
    for (CORBA::ULong i = 0; i < port.connector_profiles.length(); ++i) {
        const RTC::ConnectorProfile& connector = port.connector_profiles[i];
        std::cout << "  Connection: " << connector.name.in() << " [" << connector.connector_id.in()
                  << "]";
        for (CORBA::ULong p = 0; p < connector.ports.length(); ++p) {
            try {
                // A stopped peer must not hold the whole listing.
                omniORB::setClientCallTimeout(connector.ports[p], 1000);
                RTC::PortProfile_var other = connector.ports[p]->get_port_profile();
                std::cout << " " << other->name.in();
            } catch (const CORBA::TIMEOUT&) {
                std::cout << " (not answering)";
            } catch (const CORBA::Exception&) {
                std::cout << " (unreachable)";
            }
        }
        std::cout << "\n";
        // The connection's properties and the port's live counters (status.*);
        // object references are left out, being long and of no use to read.
        for (CORBA::ULong k = 0; k < connector.properties.length(); ++k) {
            std::string name = connector.properties[k].name.in();
            if (name == "dataport.corba_cdr.inport_ior" ||
                name == "dataport.corba_cdr.inport_ref" ||
                name == "dataport.corba_cdr.outport_ior" ||
                name == "dataport.corba_cdr.outport_ref")
                continue;
            std::cout << "    " << name << ": " << anyText(connector.properties[k].value) << "\n";
        }
    }
    (void)client;
}

void printConfiguration(RTC::RTObject_ptr comp)
{
    try {
        SDOPackage::Configuration_var config = comp->get_configuration();
        SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
        std::cout << "Configuration (active set " << active->id.in() << "):\n";
        for (CORBA::ULong i = 0; i < active->configuration_data.length(); ++i)
            std::cout << "  " << active->configuration_data[i].name.in() << " = "
                      << anyText(active->configuration_data[i].value) << "\n";
    } catch (const CORBA::Exception& e) {
        std::cout << "Configuration: not available (" << exceptionText(e) << ")\n";
    }
}

int catVerb(Client& client, const std::vector<std::string>& args)
{
    expectArgs(args, 1, 1, "cat COMP");
    std::string path;
    RTC::RTObject_var comp = client.resolveComponent(args[0], &path);
    RTC::ComponentProfile_var profile = comp->get_component_profile();
    std::cout << path << "\n"
              << "Instance: " << profile->instance_name.in() << "\n"
              << "Type: " << profile->type_name.in() << "\n"
              << "Description: " << profile->description.in() << "\n"
              << "Version: " << profile->version.in() << "\n"
              << "Vendor: " << profile->vendor.in() << "\n"
              << "Category: " << profile->category.in() << "\n"
              << "State: " << componentState(client, comp) << "\n";
    RTC::ExecutionContextList_var contexts = comp->get_owned_contexts();
    for (CORBA::ULong i = 0; i < contexts->length(); ++i) {
        RTC::ExecutionKind kind = contexts[i]->get_kind();
        std::cout << "Execution context " << i << ": "
                  << (kind == RTC::PERIODIC           ? "PERIODIC"
                          : kind == RTC::EVENT_DRIVEN ? "EVENT_DRIVEN"
                                                      : "OTHER")
                  << " " << contexts[i]->get_rate() << " Hz"
                  << (contexts[i]->is_running() ? " running" : " stopped") << "\n";
    }
    for (CORBA::ULong i = 0; i < profile->port_profiles.length(); ++i)
        printPort(client, profile->port_profiles[i]);
    printConfiguration(comp);
    std::cout << "Properties:\n";
    for (CORBA::ULong i = 0; i < profile->properties.length(); ++i)
        std::cout << "  " << profile->properties[i].name.in() << ": "
                  << anyText(profile->properties[i].value) << "\n";
    return 0;
}

SDOPackage::ConfigurationSet* activeSet(SDOPackage::Configuration_ptr config)
{
    try {
        return config->get_active_configuration_set();
    } catch (const CORBA::Exception& e) {
        throw Error("cannot read the configuration (" + exceptionText(e) + ")");
    }
}

bool findValue(const SDOPackage::ConfigurationSet& set, const std::string& name, std::string& value)
{
    for (CORBA::ULong i = 0; i < set.configuration_data.length(); ++i) {
        if (name == set.configuration_data[i].name.in()) {
            value = anyText(set.configuration_data[i].value);
            return true;
        }
    }
    return false;
}

int confVerb(Client& client, const std::vector<std::string>& args)
{
    const char* usage = "conf COMP [get NAME | set NAME VALUE]";
    if (args.empty())
        throw UsageError(std::string("usage: rtctl ") + usage);
    RTC::RTObject_var comp = client.resolveComponent(args[0]);
    SDOPackage::Configuration_var config;
    try {
        config = comp->get_configuration();
    } catch (const CORBA::Exception& e) {
        throw Error(args[0] + " offers no configuration (" + exceptionText(e) + ")");
    }
    SDOPackage::ConfigurationSet_var active = activeSet(config);
    if (args.size() == 1) {
        for (CORBA::ULong i = 0; i < active->configuration_data.length(); ++i)
            std::cout << active->configuration_data[i].name.in() << " = "
                      << anyText(active->configuration_data[i].value) << "\n";
        return 0;
    }
    std::string value;
    if (args[1] == "get" && args.size() == 3) {
        if (!findValue(active.in(), args[2], value))
            throw Error(args[0] + " has no configuration parameter " + args[2]);
        std::cout << value << "\n";
        return 0;
    }
    if (args[1] == "set" && args.size() == 4) {
        if (!findValue(active.in(), args[2], value))
            throw Error(args[0] + " has no configuration parameter " + args[2]);
        SDOPackage::ConfigurationSet change;
        change.id = active->id;
        change.description = active->description;
        change.configuration_data.length(1);
        change.configuration_data[0].name = args[2].c_str();
        change.configuration_data[0].value <<= args[3].c_str();
        try {
            if (!config->set_configuration_set_values(change))
                throw Error("the component refused the value");
        } catch (const CORBA::Exception& e) {
            throw Error("cannot set " + args[2] + " (" + exceptionText(e) + ")");
        }
        // The middleware's components apply a changed set only when it is
        // activated (ours apply at once, and take this as a no-op).
        try {
            if (!config->activate_configuration_set(active->id))
                throw Error("the component stored " + args[2] + " but refused to activate set " +
                            std::string(active->id.in()));
        } catch (const CORBA::Exception& e) {
            throw Error("cannot activate configuration set " + std::string(active->id.in()) +
                        " after setting " + args[2] + " (" + exceptionText(e) + ")");
        }
        return 0;
    }
    throw UsageError(std::string("usage: rtctl ") + usage);
}

int exitVerb(Client& client, const std::vector<std::string>& args)
{
    expectArgs(args, 1, 1, "exit COMP");
    RTC::RTObject_var comp = client.resolveComponent(args[0]);
    RTC::ReturnCode_t result = comp->exit();
    if (result != RTC::RTC_OK)
        throw Error("exit " + args[0] + ": " + returnCodeName(result));
    return 0;
}

} // namespace

void registerComponentVerbs(VerbTable& table)
{
    table.add({"ls", "", "components and their states", listVerb});
    table.add(
        {"cat", "COMP", "profile, ports, connections, execution context, configuration", catVerb});
    table.add({"state", "COMP", "INACTIVE / ACTIVE / ERROR", stateVerb});
    table.add({"activate", "COMP", "activate the component in its execution context",
               [](Client& c, const std::vector<std::string>& a) {
                   return changeState(c, a, Change::Activate, "activate COMP");
               }});
    table.add({"deactivate", "COMP", "deactivate the component",
               [](Client& c, const std::vector<std::string>& a) {
                   return changeState(c, a, Change::Deactivate, "deactivate COMP");
               }});
    table.add({"reset", "COMP", "reset the component from the error state",
               [](Client& c, const std::vector<std::string>& a) {
                   return changeState(c, a, Change::Reset, "reset COMP");
               }});
    table.add({"conf", "COMP [set NAME VALUE | get NAME]",
               "show or change the active configuration set; set stores the value, then activates\n"
               "      the set, which the middleware's components wait for",
               confVerb});
    table.add({"exit", "COMP", "finalize the component", exitVerb});
}

} // namespace rtctl
