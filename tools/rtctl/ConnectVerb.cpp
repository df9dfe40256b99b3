// connect: two ports, with the connection properties the operator gives
// over the defaults; `rtctl connect --help` lists the properties.
#include "PortConnection.h"
#include "VerbOptions.h"
#include "VerbTable.h"

#include <rtm/ConnectionPolicy.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace rtctl {

namespace {

std::string connectHelp()
{
    std::ostringstream text;
    text << "Connection properties (--property key=value; values in any letter case, times in "
            "seconds):\n";
    const auto& keys = RTC::dataport::connectionPolicyKeys();
    std::size_t key_width = 3, side_width = 4, type_width = 17, default_width = 7;
    for (const auto& key : keys) {
        key_width = std::max(key_width, std::strlen(key.key));
        side_width = std::max(side_width, std::strlen(key.side));
        type_width = std::max(type_width, std::strlen(key.subscriptions));
        default_width = std::max(default_width, std::strlen(key.defaultValue));
    }
    auto row = [&](const std::string& k, const std::string& side, const std::string& type,
                   const std::string& def, const std::string& values) {
        text << "  " << k << std::string(key_width - k.size() + 2, ' ') << side
             << std::string(side_width - side.size() + 2, ' ') << type
             << std::string(type_width - type.size() + 2, ' ') << def
             << std::string(default_width - def.size() + 2, ' ') << values << "\n";
    };
    row("key", "side", "subscription type", "default", "values");
    for (const auto& key : keys)
        row(key.key, key.side, key.subscriptions, key.defaultValue, key.values);
    text
        << "rtctl fills in dataport.interface_type corba_cdr, dataport.dataflow_type push,\n"
           "dataport.subscription_type flush and the ports' dataport.data_type.\n"
           "dataport.interface_type shared_memory (ports of this runtime, on one host) sends each\n"
           "record through shared memory and only a notice through the ORB. A value not\n"
           "understood is refused; an unknown dataport.* key is passed on with a warning.\n"
           "The same two ports are connected once unless dataport.allow_dup_connection is YES\n"
           "(on either port or as a property). The defaults of dataport.stall_timeout,\n"
           "dataport.give_up_time and dataport.allow_dup_connection are also rtc.conf keys.\n";
    return text.str();
}

int connectVerb(Client& client, const std::vector<std::string>& args)
{
    std::vector<std::string> port_names;
    Properties overrides;
    std::string name;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--name")
            name = optionValue(args, i);
        else if (!takePropertyOption(args, i, overrides))
            port_names.push_back(args[i]);
    }
    if (port_names.size() != 2)
        throw UsageError("connect takes two ports");

    PortInfo a = describePort(client, port_names[0]);
    PortInfo b = describePort(client, port_names[1]);
    checkDataPortPair(a, b);
    Properties properties;
    if (isDataPort(a) && isDataPort(b))
        properties = dataPortDefaults(a.portType == "DataOutPort" ? a.dataType : b.dataType);
    properties = withOverrides(properties, overrides);
    if (isDataPort(a) && isDataPort(b)) {
        checkConnectionProperties(properties);
        checkDuplicate(a, b, properties);
    }
    if (name.empty())
        name = port_names[0] + "_" + port_names[1];
    connectPorts(name, {a.ref.in(), b.ref.in()}, properties,
                 port_names[0] + " to " + port_names[1]);
    return 0;
}

} // namespace

void registerConnectVerb(VerbTable& table)
{
    table.add({"connect", "COMP:PORT COMP:PORT [--property key=value]... [--name NAME]",
               "connect two ports (rtctl connect --help lists the connection properties)",
               connectVerb, connectHelp(), "connections"});
}

} // namespace rtctl
