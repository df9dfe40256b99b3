// RTSProfile documents through libxml2: written with its tree API, read
// without network access, without a DTD (so without entities) and with a
// size bound.
#include <client/SystemProfile.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace client {

namespace {

const char* const kRtsNs = "http://www.openrtp.org/namespaces/rts";
const char* const kExtNs = "http://www.openrtp.org/namespaces/rts_ext";
const char* const kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";

const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}
const xmlChar* x(const std::string& text)
{
    return x(text.c_str());
}

std::string formatRate(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rate);
    return text;
}

// --- writing ---

struct Writer {
    xmlDocPtr doc = nullptr;
    xmlNsPtr rts = nullptr;
    xmlNsPtr ext = nullptr;
    xmlNsPtr xsi = nullptr;

    xmlNodePtr child(xmlNodePtr parent, xmlNsPtr ns, const char* name, const char* type = nullptr)
    {
        xmlNodePtr node = xmlNewChild(parent, ns, x(name), nullptr);
        if (type)
            xmlNewNsProp(node, xsi, x("type"), x(type));
        return node;
    }
    void attr(xmlNodePtr node, const char* name, const std::string& value)
    {
        xmlNewNsProp(node, rts, x(name), x(value));
    }
    void property(xmlNodePtr parent, const std::string& name, const std::string& value)
    {
        xmlNodePtr node = child(parent, ext, "Properties");
        xmlNewNsProp(node, ext, x("name"), x(name));
        xmlNewNsProp(node, ext, x("value"), x(value));
    }
    void portEnd(xmlNodePtr parent, const char* element, const ProfilePortEnd& end)
    {
        xmlNodePtr node = child(parent, rts, element, "rtsExt:target_port_ext");
        attr(node, "portName", end.portName);
        attr(node, "instanceName", end.instanceName);
        attr(node, "componentId", end.componentId);
        property(node, kComponentPathProperty, end.componentPath);
    }
};

std::string nowStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

const std::string* property(const NamedValues& values, const std::string& key)
{
    for (const auto& value : values)
        if (value.first == key)
            return &value.second;
    return nullptr;
}

// --- reading ---

bool isElement(xmlNodePtr node, const char* ns, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
        xmlStrcmp(node->ns->href, x(ns)) == 0 && xmlStrcmp(node->name, x(name)) == 0;
}

std::vector<xmlNodePtr> children(xmlNodePtr parent, const char* ns, const char* name)
{
    std::vector<xmlNodePtr> found;
    for (xmlNodePtr node = parent->children; node; node = node->next)
        if (isElement(node, ns, name))
            found.push_back(node);
    return found;
}

// An attribute in the namespace, or unqualified as some writers put it.
bool attribute(xmlNodePtr node, const char* ns, const char* name, std::string& value)
{
    xmlChar* raw = xmlGetNsProp(node, x(name), x(ns));
    if (!raw)
        raw = xmlGetNoNsProp(node, x(name));
    if (!raw)
        return false;
    value = reinterpret_cast<const char*>(raw);
    xmlFree(raw);
    return true;
}

std::string attributeOr(xmlNodePtr node, const char* ns, const char* name)
{
    std::string value;
    attribute(node, ns, name, value);
    return value;
}

NamedValues extProperties(xmlNodePtr parent)
{
    NamedValues values;
    for (xmlNodePtr node : children(parent, kExtNs, "Properties")) {
        std::string name, value;
        if (attribute(node, kExtNs, "name", name)) {
            attribute(node, kExtNs, "value", value);
            values.emplace_back(name, value);
        }
    }
    return values;
}

struct ReadError {
    std::string what;
};

std::string required(xmlNodePtr node, const char* name)
{
    std::string value;
    if (!attribute(node, kRtsNs, name, value))
        throw ReadError{"line " + std::to_string(xmlGetLineNo(node)) + ": " +
                        reinterpret_cast<const char*>(node->name) + " without rts:" + name};
    return value;
}

// The component an end or a target names: by the path it carries, else
// by its instance name and id when exactly one component has both.
std::string endPath(xmlNodePtr node, const SystemProfile& profile, const std::string& instance,
                    const std::string& id)
{
    NamedValues properties = extProperties(node);
    if (const std::string* path = property(properties, kComponentPathProperty))
        return *path;
    std::vector<std::string> matches;
    for (const auto& component : profile.components)
        if (component.instanceName == instance && (id.empty() || component.componentId == id))
            matches.push_back(component.path);
    if (matches.size() == 1)
        return matches[0];
    throw ReadError{"line " + std::to_string(xmlGetLineNo(node)) + ": " +
                    (matches.empty()
                         ? "no component " + instance + " for this end"
                         : "component " + instance + " is ambiguous here; give the end a " +
                             kComponentPathProperty + " property")};
}

ProfilePortEnd readEnd(xmlNodePtr node, const SystemProfile& profile)
{
    ProfilePortEnd end;
    end.portName = required(node, "portName");
    end.instanceName = required(node, "instanceName");
    end.componentId = attributeOr(node, kRtsNs, "componentId");
    end.componentPath = endPath(node, profile, end.instanceName, end.componentId);
    return end;
}

ProfileComponent readComponent(xmlNodePtr node)
{
    ProfileComponent component;
    component.path = required(node, "pathUri");
    component.instanceName = required(node, "instanceName");
    component.componentId = attributeOr(node, kRtsNs, "id");
    component.activeSet = attributeOr(node, kRtsNs, "activeConfigurationSet");
    component.required = attributeOr(node, kRtsNs, "isRequired") != "false";
    // The type is the id's fourth field ("RTC:vendor:category:type:version").
    std::vector<std::string> fields;
    std::stringstream split(component.componentId);
    for (std::string field; std::getline(split, field, ':');)
        fields.push_back(field);
    if (fields.size() >= 4)
        component.typeName = fields[3];
    for (xmlNodePtr context : children(node, kRtsNs, "ExecutionContexts")) {
        component.contextKind = attributeOr(context, kRtsNs, "kind");
        std::string rate = attributeOr(context, kRtsNs, "rate");
        char* end = nullptr;
        double value = std::strtod(rate.c_str(), &end);
        if (!rate.empty() && end && *end == '\0' && value >= 0 && value < 1e6)
            component.rate = value;
        break;
    }
    for (xmlNodePtr set_node : children(node, kRtsNs, "ConfigurationSets")) {
        ProfileConfigurationSet set;
        set.id = required(set_node, "id");
        for (xmlNodePtr data : children(set_node, kRtsNs, "ConfigurationData"))
            set.values.emplace_back(required(data, "name"), attributeOr(data, kRtsNs, "data"));
        component.sets.push_back(set);
    }
    return component;
}

void readDocument(xmlNodePtr root, SystemProfile& profile)
{
    if (!isElement(root, kRtsNs, "RtsProfile"))
        throw ReadError{std::string("the root element is not rts:RtsProfile (namespace ") + kRtsNs +
                        ")"};
    profile.id = attributeOr(root, kRtsNs, "id");
    for (xmlNodePtr node : children(root, kRtsNs, "Components")) {
        ProfileComponent component = readComponent(node);
        if (findComponent(profile, component.path))
            throw ReadError{"line " + std::to_string(xmlGetLineNo(node)) + ": component " +
                            component.path + " listed twice"};
        profile.components.push_back(component);
    }
    for (const char* kind : {"DataPortConnectors", "ServicePortConnectors"}) {
        const bool service = kind[0] == 'S';
        for (xmlNodePtr node : children(root, kRtsNs, kind)) {
            ProfileConnection connection;
            connection.servicePort = service;
            connection.id = attributeOr(node, kRtsNs, "connectorId");
            connection.name = attributeOr(node, kRtsNs, "name");
            auto source = children(node, kRtsNs, service ? "sourceServicePort" : "sourceDataPort");
            auto target = children(node, kRtsNs, service ? "targetServicePort" : "targetDataPort");
            if (source.size() != 1 || target.size() != 1)
                throw ReadError{"line " + std::to_string(xmlGetLineNo(node)) +
                                ": a connector needs one source and one target port"};
            connection.source = readEnd(source[0], profile);
            connection.target = readEnd(target[0], profile);
            connection.properties = extProperties(node);
            if (!service) {
                // The schema's own attributes, unless the properties carry them.
                const std::pair<const char*, const char*> attributes[] = {
                    {"dataType", "dataport.data_type"},
                    {"interfaceType", "dataport.interface_type"},
                    {"dataflowType", "dataport.dataflow_type"},
                    {"subscriptionType", "dataport.subscription_type"},
                    {"pushInterval", "dataport.push_interval"}};
                for (const auto& [name, key] : attributes) {
                    std::string value;
                    if (attribute(node, kRtsNs, name, value) && !value.empty() &&
                        !property(connection.properties, key))
                        connection.properties.emplace_back(key, value);
                }
            }
            profile.connections.push_back(connection);
        }
    }
    for (xmlNodePtr activation : children(root, kRtsNs, "Activation")) {
        std::vector<std::pair<long, std::string>> order;
        for (xmlNodePtr targets : children(activation, kRtsNs, "Targets")) {
            long sequence =
                std::strtol(attributeOr(targets, kRtsNs, "sequence").c_str(), nullptr, 10);
            for (xmlNodePtr target : children(targets, kRtsNs, "TargetComponent")) {
                std::string instance = required(target, "instanceName");
                order.emplace_back(
                    sequence,
                    endPath(target, profile, instance, attributeOr(target, kRtsNs, "componentId")));
            }
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : order)
            profile.activation.push_back(entry.second);
    }
    std::map<long, ProfileCall> calls;
    const std::string prefix = kCallPropertyPrefix;
    for (const auto& [name, value] : extProperties(root)) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        long number = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (end == name.c_str() + prefix.size() || *end != '\0' || number < 0)
            throw ReadError{"property " + name + ": a call step is numbered " + prefix + "N"};
        ProfileCall call;
        std::string problem;
        if (!parseCallText(value, call, problem))
            throw ReadError{"property " + name + ": " + problem};
        if (!calls.emplace(number, call).second)
            throw ReadError{"property " + name + " given twice"};
    }
    for (const auto& entry : calls)
        profile.calls.push_back(entry.second);
}

void ignoreErrors(void*, const char*, ...) { }

// The older format: states become the activation order, the active set's
// values its one set, COMP:PORT the connection's ends.
SystemProfile fromSnapshot(const SystemSnapshot& snapshot)
{
    SystemProfile profile;
    for (const auto& saved : snapshot.components) {
        ProfileComponent component;
        component.path = saved.name;
        component.instanceName = saved.name;
        component.activeSet = saved.activeSet;
        if (!saved.activeSet.empty())
            component.sets.push_back({saved.activeSet, saved.values});
        profile.components.push_back(component);
        if (saved.state == "ACTIVE")
            profile.activation.push_back(saved.name);
    }
    auto end = [](const std::string& spec) {
        ProfilePortEnd port;
        std::size_t colon = spec.rfind(':');
        port.componentPath = spec.substr(0, colon);
        port.instanceName = port.componentPath;
        port.portName = colon == std::string::npos ? "" : spec.substr(colon + 1);
        return port;
    };
    for (const auto& saved : snapshot.connections) {
        ProfileConnection connection;
        connection.name = saved.name;
        connection.source = end(saved.from);
        connection.target = end(saved.to);
        connection.properties = saved.properties;
        profile.connections.push_back(connection);
    }
    return profile;
}

} // namespace

const char* const kComponentPathProperty = "COMPONENT_PATH_ID";
const char* const kCallPropertyPrefix = "rtctl.call.";

std::string writeSystemProfile(const SystemProfile& profile)
{
    Writer w;
    w.doc = xmlNewDoc(x("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, x("RtsProfile"));
    xmlDocSetRootElement(w.doc, root);
    w.rts = xmlNewNs(root, x(kRtsNs), x("rts"));
    w.ext = xmlNewNs(root, x(kExtNs), x("rtsExt"));
    w.xsi = xmlNewNs(root, x(kXsiNs), x("xsi"));
    xmlSetNs(root, w.rts);
    const std::string stamp = nowStamp();
    w.attr(root, "id", profile.id);
    w.attr(root, "abstract", "written by rtctl save");
    w.attr(root, "creationDate", stamp);
    w.attr(root, "updateDate", stamp);
    w.attr(root, "version", "0.2");
    xmlNewNsProp(root, w.xsi, x("type"), x("rtsExt:rts_profile_ext"));

    int column = 0;
    for (const auto& component : profile.components) {
        xmlNodePtr node = w.child(root, w.rts, "Components", "rtsExt:component_ext");
        w.attr(node, "isRequired", component.required ? "true" : "false");
        w.attr(node, "compositeType", "None");
        w.attr(node, "activeConfigurationSet", component.activeSet);
        w.attr(node, "instanceName", component.instanceName);
        w.attr(node, "pathUri", component.path);
        w.attr(node, "id", component.componentId);
        for (const auto& set : component.sets) {
            xmlNodePtr set_node = w.child(node, w.rts, "ConfigurationSets");
            w.attr(set_node, "id", set.id);
            for (const auto& value : set.values) {
                xmlNodePtr data = w.child(set_node, w.rts, "ConfigurationData");
                w.attr(data, "name", value.first);
                w.attr(data, "data", value.second);
            }
        }
        xmlNodePtr context =
            w.child(node, w.rts, "ExecutionContexts", "rtsExt:execution_context_ext");
        w.attr(context, "id", "0");
        w.attr(context, "kind", component.contextKind);
        w.attr(context, "rate", formatRate(component.rate));
        // Where the system editor draws it: one row, left to right.
        xmlNodePtr location = w.child(node, w.ext, "Location");
        xmlNewNsProp(location, w.ext, x("x"), x(std::to_string(40 + 220 * column++)));
        xmlNewNsProp(location, w.ext, x("y"), x("40"));
        xmlNewNsProp(location, w.ext, x("height"), x("-1"));
        xmlNewNsProp(location, w.ext, x("width"), x("-1"));
        xmlNewNsProp(location, w.ext, x("direction"), x("RIGHT"));
    }
    for (bool service : {false, true}) {
        for (const auto& connection : profile.connections) {
            if (connection.servicePort != service)
                continue;
            xmlNodePtr node = w.child(
                root, w.rts, service ? "ServicePortConnectors" : "DataPortConnectors",
                service ? "rtsExt:serviceport_connector_ext" : "rtsExt:dataport_connector_ext");
            w.attr(node, "connectorId", connection.id);
            w.attr(node, "name", connection.name);
            if (!service) {
                const std::pair<const char*, const char*> attributes[] = {
                    {"dataType", "dataport.data_type"},
                    {"interfaceType", "dataport.interface_type"},
                    {"dataflowType", "dataport.dataflow_type"},
                    {"subscriptionType", "dataport.subscription_type"}};
                for (const auto& [name, key] : attributes) {
                    const std::string* value = property(connection.properties, key);
                    w.attr(node, name, value ? *value : "");
                }
                if (const std::string* interval =
                        property(connection.properties, "dataport.push_interval"))
                    w.attr(node, "pushInterval", *interval);
            }
            w.portEnd(node, service ? "sourceServicePort" : "sourceDataPort", connection.source);
            w.portEnd(node, service ? "targetServicePort" : "targetDataPort", connection.target);
            for (const auto& value : connection.properties)
                w.property(node, value.first, value.second);
        }
    }
    if (!profile.activation.empty()) {
        xmlNodePtr activation = w.child(root, w.rts, "Activation");
        int sequence = 0;
        for (const auto& path : profile.activation) {
            const ProfileComponent* component = findComponent(profile, path);
            xmlNodePtr targets = w.child(activation, w.rts, "Targets", "rtsExt:condition_ext");
            w.attr(targets, "sequence", std::to_string(sequence++));
            xmlNodePtr target =
                w.child(targets, w.rts, "TargetComponent", "rtsExt:target_component_ext");
            w.attr(target, "instanceName", component ? component->instanceName : path);
            w.attr(target, "componentId", component ? component->componentId : "");
            w.property(target, kComponentPathProperty, path);
        }
    }
    int number = 1;
    for (const auto& call : profile.calls)
        w.property(root, kCallPropertyPrefix + std::to_string(number++), callText(call));

    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(w.doc, &text, &size, "UTF-8", 1);
    std::string out(reinterpret_cast<const char*>(text), size > 0 ? size : 0);
    xmlFree(text);
    xmlFreeDoc(w.doc);
    return out;
}

bool readSystemProfile(const std::string& text, SystemProfile& profile, std::string& problem)
{
    profile = SystemProfile{};
    if (text.size() > kMaxSystemFileBytes) {
        problem = "larger than " + std::to_string(kMaxSystemFileBytes) + " bytes";
        return false;
    }
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '<') {
        SystemSnapshot snapshot;
        std::istringstream in(text);
        if (!readSnapshot(in, snapshot, problem))
            return false;
        profile = fromSnapshot(snapshot);
        return true;
    }
    xmlSetGenericErrorFunc(nullptr, ignoreErrors);
    // No NOENT (entities stay unexpanded), no DTD loading, no network.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "system.xml", nullptr, options),
        xmlFreeDoc);
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        std::string message = error && error->message ? error->message : "not well formed";
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        problem = (error ? "line " + std::to_string(error->line) + ": " : std::string()) +
            "not XML: " + message;
        xmlResetLastError();
        return false;
    }
    if (doc->intSubset || doc->extSubset) {
        problem = "a document type declaration is not accepted";
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!root) {
        problem = "no root element";
        return false;
    }
    try {
        readDocument(root, profile);
    } catch (const ReadError& error) {
        profile = SystemProfile{};
        problem = error.what;
        return false;
    }
    return true;
}

bool readSystemFile(const std::string& path, SystemProfile& profile, std::string& problem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot read it";
        return false;
    }
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxSystemFileBytes) {
            problem = "larger than " + std::to_string(kMaxSystemFileBytes) + " bytes";
            return false;
        }
    }
    return readSystemProfile(text, profile, problem);
}

} // namespace client
