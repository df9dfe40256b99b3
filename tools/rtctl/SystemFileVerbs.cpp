// The verbs that hold a running system against its system file: check
// (components present, states and connections as the file says), graph (the
// system, or the file, as Graphviz DOT) and teardown FILE (the connections
// between the file's components). Components are found by the file's paths,
// so components of one name on different hosts stay apart.
#include "SystemApply.h"
#include "VerbTable.h"

#include <client/SystemProfile.h>

#include <omniORB4/omniORB.h>

#include <iostream>
#include <map>
#include <set>

namespace rtctl {

namespace {

// A peer that has stopped must not hold the whole verb.
constexpr CORBA::ULong kAnswerTimeoutMs = 2000;

std::string endLabel(const ProfilePortEnd& end)
{
    return componentSpec(end.componentPath) + ":" + end.portName;
}

std::string shortPort(const std::string& port_name)
{
    std::size_t dot = port_name.find('.');
    return dot == std::string::npos ? port_name : port_name.substr(dot + 1);
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
        out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

int checkVerb(Client& client, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw UsageError("usage: rtctl check FILE");
    SystemProfile profile = loadSystemFile(args[0]);
    const std::set<std::string> active(profile.activation.begin(), profile.activation.end());
    int differences = 0;
    auto differ = [&](const std::string& line) {
        std::cout << line << "\n";
        ++differences;
    };
    for (const ProfileComponent& component : profile.components) {
        const std::string spec = componentSpec(component.path);
        RTC::RTObject_var comp;
        try {
            comp = client.resolveComponent(spec);
            omniORB::setClientCallTimeout(comp, kAnswerTimeoutMs);
            const std::string state = stateName(client.ownContext(comp)->get_component_state(comp));
            const std::string wanted = active.count(component.path) ? "ACTIVE" : "";
            if (!wanted.empty() && state != wanted)
                differ(spec + ": " + state + ", the file has it " + wanted);
            if (!component.activeSet.empty()) {
                SDOPackage::Configuration_var config = comp->get_configuration();
                SDOPackage::ConfigurationSet_var set = config->get_active_configuration_set();
                if (component.activeSet != set->id.in())
                    differ(spec + ": runs with configuration set " + std::string(set->id.in()) +
                           ", the file has " + component.activeSet);
            }
        } catch (const Error& e) {
            differ(spec + ": " + e.what());
        } catch (const CORBA::Exception& e) {
            differ(spec + ": does not answer (" + exceptionText(e) + ")");
        }
    }
    SystemApply apply(client, profile, VerbFunction(), VerbFunction(), "check");
    for (const ProfileConnection& connection : profile.connections)
        if (!apply.connectionHeld(connection))
            differ("not connected: " + endLabel(connection.source) + " " +
                   endLabel(connection.target));
    if (differences > 0)
        return 1;
    std::cout << args[0] << ": " << profile.components.size() << " components and "
              << profile.connections.size() << " connections as the file says\n";
    return 0;
}

struct Graph {
    std::map<std::string, std::string> nodes; // id -> label
    std::set<std::pair<std::string, std::string>> edges; // "node:port" pairs
    std::map<std::pair<std::string, std::string>, std::string> edgeLabels;
};

void printGraph(const Graph& graph)
{
    std::cout << "digraph system {\n  rankdir=LR;\n  node [shape=box];\n";
    for (const auto& [id, label] : graph.nodes)
        std::cout << "  " << quoted(id) << " [label=" << quoted(label) << "];\n";
    for (const auto& edge : graph.edges) {
        auto split = [](const std::string& end) {
            std::size_t bar = end.rfind('|');
            return std::make_pair(end.substr(0, bar), end.substr(bar + 1));
        };
        auto [from, from_port] = split(edge.first);
        auto [to, to_port] = split(edge.second);
        std::cout << "  " << quoted(from) << " -> " << quoted(to)
                  << " [taillabel=" << quoted(from_port) << ", headlabel=" << quoted(to_port)
                  << "];\n";
    }
    std::cout << "}\n";
}

Graph graphOfFile(const SystemProfile& profile)
{
    Graph graph;
    for (const ProfileComponent& component : profile.components)
        graph.nodes[component.path] = component.instanceName;
    for (const ProfileConnection& connection : profile.connections)
        graph.edges.insert(
            {connection.source.componentPath + "|" + shortPort(connection.source.portName),
             connection.target.componentPath + "|" + shortPort(connection.target.portName)});
    return graph;
}

Graph graphOfRunningSystem(Client& client)
{
    Graph graph;
    struct Known {
        std::string path;
        RTC::RTObject_var comp;
    };
    std::vector<Known> known;
    for (auto& entry : client.listComponents(client.nameServer())) {
        try {
            omniORB::setClientCallTimeout(entry.object, kAnswerTimeoutMs);
            RTC::RTObject_var comp = RTC::RTObject::_narrow(entry.object);
            if (CORBA::is_nil(comp))
                continue;
            RTC::ComponentProfile_var profile = comp->get_component_profile();
            graph.nodes[entry.path] = profile->instance_name.in();
            known.push_back({entry.path, comp});
        } catch (const CORBA::Exception&) {
            // Not answering: not part of the running system.
        }
    }
    auto ownerOf = [&](RTC::PortService_ptr port, std::string& name) {
        try {
            RTC::PortProfile_var profile = port->get_port_profile();
            name = shortPort(profile->name.in());
            for (const Known& k : known)
                if (!CORBA::is_nil(profile->owner) && profile->owner->_is_equivalent(k.comp))
                    return k.path;
        } catch (const CORBA::Exception&) { }
        return std::string();
    };
    std::set<std::string> seen;
    for (const Known& k : known) {
        try {
            RTC::PortServiceList_var ports = k.comp->get_ports();
            for (CORBA::ULong i = 0; i < ports->length(); ++i) {
                RTC::ConnectorProfileList_var connectors = ports[i]->get_connector_profiles();
                for (CORBA::ULong c = 0; c < connectors->length(); ++c) {
                    const std::string id = connectors[c].connector_id.in();
                    if (!seen.insert(id).second || connectors[c].ports.length() < 2)
                        continue;
                    std::string from_port, to_port;
                    const std::string from = ownerOf(connectors[c].ports[0], from_port);
                    const std::string to = ownerOf(connectors[c].ports[1], to_port);
                    if (!from.empty() && !to.empty())
                        graph.edges.insert({from + "|" + from_port, to + "|" + to_port});
                }
            }
        } catch (const CORBA::Exception&) { }
    }
    return graph;
}

int graphVerb(Client& client, const std::vector<std::string>& args)
{
    if (args.size() > 1)
        throw UsageError("usage: rtctl graph [FILE]");
    printGraph(args.empty() ? graphOfRunningSystem(client) : graphOfFile(loadSystemFile(args[0])));
    return 0;
}

} // namespace

int teardownSystemFile(Client& client, const std::string& file)
{
    SystemProfile profile = loadSystemFile(file);
    std::vector<RTC::RTObject_var> comps;
    int failed = 0;
    for (const ProfileComponent& component : profile.components) {
        try {
            comps.push_back(client.resolveComponent(componentSpec(component.path)));
        } catch (const Error& e) {
            std::cerr << "rtctl: teardown: " << e.what() << std::endl;
            ++failed;
        }
    }
    auto inFile = [&](RTC::PortService_ptr port) {
        try {
            RTC::PortProfile_var profile = port->get_port_profile();
            for (const auto& comp : comps)
                if (!CORBA::is_nil(profile->owner) && profile->owner->_is_equivalent(comp))
                    return true;
        } catch (const CORBA::Exception&) { }
        return false;
    };
    std::size_t count = 0;
    for (const auto& comp : comps) {
        try {
            RTC::PortServiceList_var ports = comp->get_ports();
            for (CORBA::ULong i = 0; i < ports->length(); ++i) {
                RTC::ConnectorProfileList_var connectors = ports[i]->get_connector_profiles();
                for (CORBA::ULong c = 0; c < connectors->length(); ++c) {
                    bool between = true;
                    for (CORBA::ULong p = 0; p < connectors[c].ports.length(); ++p)
                        between = between && inFile(connectors[c].ports[p]);
                    if (between && ports[i]->disconnect(connectors[c].connector_id) == RTC::RTC_OK)
                        ++count;
                }
            }
        } catch (const CORBA::Exception& e) {
            std::cerr << "rtctl: teardown: a component of " << file << " does not answer ("
                      << exceptionText(e) << ")" << std::endl;
            ++failed;
        }
    }
    std::cout << "disconnected " << count << " connection" << (count == 1 ? "" : "s") << std::endl;
    return failed == 0 ? 0 : 1;
}

void registerSystemFileVerbs(VerbTable& table)
{
    table.add({"check", "FILE",
               "compare the running system with FILE: components present, states, active sets\n"
               "      and connections; one line per difference, exit 0 only when all hold",
               checkVerb, "", "system"});
    table.add({"graph", "[FILE]",
               "print the running system, or FILE's, as Graphviz DOT (rtctl graph | dot -Tpng)",
               graphVerb, "", "system"});
}

} // namespace rtctl
