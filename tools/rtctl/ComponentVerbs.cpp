// Verbs on whole components: listing, profile, state changes, exit.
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

enum class Change { Activate, Deactivate, Reset, Exit };

const char* changeName(Change change)
{
    switch (change) {
    case Change::Activate:
        return "activate";
    case Change::Deactivate:
        return "deactivate";
    case Change::Reset:
        return "reset";
    case Change::Exit:
        return "exit";
    }
    return "?";
}

// One target; throws Error with the reason when it fails.
void changeOne(Client& client, const std::string& target, Change change)
{
    const std::string verb = changeName(change);
    RTC::RTObject_var comp = client.resolveComponent(target);
    if (change == Change::Exit) {
        RTC::ReturnCode_t result = comp->exit();
        if (result != RTC::RTC_OK)
            throw Error("exit " + target + ": " + returnCodeName(result));
        return;
    }
    RTC::ExecutionContext_var context = client.ownContext(comp);
    RTC::ReturnCode_t result = change == Change::Activate ? context->activate_component(comp)
        : change == Change::Deactivate                    ? context->deactivate_component(comp)
                                                          : context->reset_component(comp);
    if (result != RTC::RTC_OK)
        throw Error(verb + " " + target + ": " + returnCodeName(result) + " (state " +
                    componentState(client, comp) + ")");
}

// Every target in turn, each failure one line on standard error and the
// others still done; with several targets each success is said too.
int changeState(Client& client, const std::vector<std::string>& args, Change change)
{
    if (args.empty())
        throw UsageError(std::string("usage: rtctl ") + changeName(change) + " COMP...");
    if (args.size() == 1) {
        changeOne(client, args[0], change);
        return 0;
    }
    int failed = 0;
    for (const std::string& target : args) {
        try {
            changeOne(client, target, change);
            std::cout << changeName(change) << " " << target << ": done" << std::endl;
        } catch (const Error& e) {
            std::cerr << "rtctl: " << e.what() << std::endl;
            ++failed;
        } catch (const CORBA::Exception& e) {
            std::cerr << "rtctl: " << changeName(change) << " " << target << ": "
                      << exceptionText(e) << std::endl;
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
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

} // namespace

void registerComponentVerbs(VerbTable& table)
{
    table.add({"ls", "", "components and their states", listVerb, "", "components"});
    table.add({"cat", "COMP", "profile, ports, connections, execution context, configuration",
               catVerb, "", "components"});
    table.add({"state", "COMP", "INACTIVE / ACTIVE / ERROR", stateVerb, "", "components"});
    struct {
        const char* name;
        Change change;
        const char* summary;
    } changes[] = {
        {"activate", Change::Activate, "activate components in their execution contexts"},
        {"deactivate", Change::Deactivate, "deactivate components"},
        {"reset", Change::Reset, "reset components from the error state"},
        {"exit", Change::Exit, "finalize components"},
    };
    for (const auto& c : changes) {
        const Change change = c.change;
        table.add({c.name, "COMP...", c.summary,
                   [change](Client& client, const std::vector<std::string>& a) {
                       return changeState(client, a, change);
                   },
                   "Each target in turn; a failure is one line on standard error and the others\n"
                   "are still done; with several targets each success is said. Exit status 1\n"
                   "when any failed.\n",
                   "components"});
    }
}

} // namespace rtctl
