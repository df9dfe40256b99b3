#include <client/Client.h>

#include <omniORB4/Naming.hh>
#include <rtm/SecureTransport.h>
#include <rtm/idl/SDOPackageSkel.h>

#include <cstdio>

#include <functional>
#include <sstream>

namespace client {

namespace {

std::string nameText(const CosNaming::Name& name)
{
    std::string text;
    for (CORBA::ULong i = 0; i < name.length(); ++i) {
        if (i > 0)
            text += "/";
        text += name[i].id.in();
        if (std::string(name[i].kind.in()).size() > 0)
            text += std::string(".") + name[i].kind.in();
    }
    return text;
}

CosNaming::Name toName(const std::string& path)
{
    CosNaming::Name name;
    std::size_t begin = 0;
    while (begin < path.size()) {
        std::size_t end = path.find('/', begin);
        std::string segment =
            path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!segment.empty()) {
            std::size_t dot = segment.rfind('.');
            CORBA::ULong at = name.length();
            name.length(at + 1);
            name[at].id = (dot == std::string::npos ? segment : segment.substr(0, dot)).c_str();
            name[at].kind = (dot == std::string::npos ? "" : segment.substr(dot + 1)).c_str();
        }
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return name;
}

} // namespace

namespace {

RTC::tls::Settings& toolTls()
{
    static RTC::tls::Settings settings;
    return settings;
}

// omniORB's lines at ORB start, less the TLS transport's notice that it is
// not configured, which a plain tool does not need to show.
void passOrbMessage(const char* message)
{
    if (message != nullptr && !RTC::tls::isPlainOrbNotice(message))
        std::fputs(message, stderr);
}

} // namespace

CORBA::ORB_ptr initToolOrb(const std::string& endpoint_host, const std::string& conf_file)
{
    std::vector<std::string> problems;
    bool fatal = false;
    RTC::tls::Settings settings = RTC::tls::toolSettings(conf_file, problems, fatal);
    std::string problem;
    if (!fatal && !RTC::tls::prepareOrb(settings, problem)) {
        problems.push_back(problem);
        fatal = true;
    }
    if (fatal) {
        std::string text;
        for (const auto& line : problems)
            text += (text.empty() ? "" : "; ") + line;
        throw Error(text);
    }
    for (const auto& line : problems)
        std::fprintf(stderr, "warning: %s\n", line.c_str());
    toolTls() = settings;

    std::vector<std::string> args = RTC::tls::orbArguments(
        settings,
        {"-ORBgiopMaxMsgSize", "67108864", "-ORBclientCallTimeOutPeriod", "30000",
         // A host that is down costs 3 s to find out, not the call timeout.
         "-ORBclientConnectTimeOutPeriod", "3000",
         // Tools that ask many hosts at once bound each asking thread.
         "-ORBsupportPerThreadTimeOut", "1", "-ORBendPoint", "giop:tcp:" + endpoint_host + ":"});
    std::vector<char*> argv;
    static std::string program = "tool";
    argv.push_back(&program[0]);
    for (auto& arg : args)
        argv.push_back(&arg[0]);
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    omniORB::setLogFunction(passOrbMessage);
    CORBA::ORB_ptr orb = CORBA::ORB::_nil();
    try {
        orb = CORBA::ORB_init(argc, argv.data());
    } catch (...) {
        omniORB::setLogFunction(nullptr);
        throw;
    }
    omniORB::setLogFunction(nullptr);
    return orb;
}

std::string namingLocation(const std::string& host_port)
{
    return RTC::tls::reachableLocation(toolTls(),
                                       (namingOverTls() ? "corbaloc:ssliop:" : "corbaloc:iiop:") +
                                           host_port + "/NameService");
}

bool& namingOverTls()
{
    static bool over_tls = false;
    return over_tls;
}

PortableServer::POA_ptr activeRootPoa(CORBA::ORB_ptr orb)
{
    CORBA::Object_var object = orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var poa = PortableServer::POA::_narrow(object);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
    return poa._retn();
}

const char* stateName(RTC::LifeCycleState state)
{
    switch (state) {
    case RTC::CREATED_STATE:
        return "CREATED";
    case RTC::INACTIVE_STATE:
        return "INACTIVE";
    case RTC::ACTIVE_STATE:
        return "ACTIVE";
    case RTC::ERROR_STATE:
        return "ERROR";
    }
    return "UNKNOWN";
}

const char* returnCodeName(RTC::ReturnCode_t code)
{
    switch (code) {
    case RTC::RTC_OK:
        return "RTC_OK";
    case RTC::RTC_ERROR:
        return "RTC_ERROR";
    case RTC::BAD_PARAMETER:
        return "BAD_PARAMETER";
    case RTC::UNSUPPORTED:
        return "UNSUPPORTED";
    case RTC::OUT_OF_RESOURCES:
        return "OUT_OF_RESOURCES";
    case RTC::PRECONDITION_NOT_MET:
        return "PRECONDITION_NOT_MET";
    }
    return "UNKNOWN";
}

std::string exceptionText(const CORBA::Exception& e)
{
    // The SDO exceptions carry the component's reason.
    if (auto* invalid = SDOPackage::InvalidParameter::_downcast(&e))
        return std::string(e._name()) + ": " + invalid->description.in();
    if (auto* unavailable = SDOPackage::NotAvailable::_downcast(&e))
        return std::string(e._name()) + ": " + unavailable->description.in();
    if (auto* internal = SDOPackage::InternalError::_downcast(&e))
        return std::string(e._name()) + ": " + internal->description.in();
    return e._name();
}

std::string anyText(const CORBA::Any& value)
{
    const char* text = nullptr;
    if (value >>= text)
        return text;
    return "";
}

Client::Client(CORBA::ORB_ptr orb, std::string default_ns)
    : m_orb(CORBA::ORB::_duplicate(orb))
    , m_ns(withDefaultPort(default_ns))
{ }

CORBA::Object_ptr Client::rootContext(const std::string& ns)
{
    std::string location = namingLocation(ns);
    try {
        CORBA::Object_var obj = m_orb->string_to_object(location.c_str());
        CosNaming::NamingContext_var root = CosNaming::NamingContext::_narrow(obj);
        if (CORBA::is_nil(root))
            throw Error("no naming service at " + ns);
        return root._retn();
    } catch (const CORBA::Exception& e) {
        throw Error("cannot reach the naming service at " + ns + " (" + exceptionText(e) + ")");
    }
}

std::vector<ComponentEntry> Client::listComponents(const std::string& ns)
{
    CORBA::Object_var root_object = rootContext(ns);
    CosNaming::NamingContext_var root = CosNaming::NamingContext::_narrow(root_object);
    std::vector<ComponentEntry> found;
    // Naming trees are shallow; the depth limit only guards against cycles.
    std::function<void(CosNaming::NamingContext_ptr, const std::string&, int)> walk =
        [&](CosNaming::NamingContext_ptr context, const std::string& prefix, int depth) {
            if (depth > 8)
                return;
            CosNaming::BindingList_var bindings;
            CosNaming::BindingIterator_var rest;
            context->list(1000, bindings.out(), rest.out());
            for (CORBA::ULong i = 0; i < bindings->length(); ++i) {
                const CosNaming::Binding& binding = bindings[i];
                std::string path = prefix + "/" + nameText(binding.binding_name);
                if (binding.binding_type == CosNaming::ncontext) {
                    try {
                        CORBA::Object_var child = context->resolve(binding.binding_name);
                        CosNaming::NamingContext_var child_context =
                            CosNaming::NamingContext::_narrow(child);
                        if (!CORBA::is_nil(child_context))
                            walk(child_context, path, depth + 1);
                    } catch (const CORBA::Exception&) {
                        // A context that went away meanwhile has nothing to list.
                    }
                } else if (std::string(binding.binding_name[0].kind.in()) == "rtc") {
                    ComponentEntry entry;
                    entry.path = path;
                    try {
                        entry.object = context->resolve(binding.binding_name);
                    } catch (const CORBA::Exception&) {
                        continue;
                    }
                    found.push_back(entry);
                }
            }
            if (!CORBA::is_nil(rest))
                rest->destroy();
        };
    try {
        walk(root, "/" + ns, 0);
    } catch (const CORBA::Exception& e) {
        throw Error("cannot list the naming service at " + ns + " (" + exceptionText(e) + ")");
    }
    return found;
}

CORBA::Object_ptr Client::resolveBinding(const std::string& spec, std::string& full_path)
{
    ComponentPath path;
    // A stringified reference names the component without a naming service.
    const bool by_reference = spec.compare(0, 4, "IOR:") == 0;
    if (!by_reference && !parseComponentPath(spec, m_ns, path))
        throw UsageError("\"" + spec + "\" is not a component name or path");
    CORBA::Object_var object;
    std::string found_path;
    if (by_reference) {
        try {
            object = m_orb->string_to_object(spec.c_str());
        } catch (const CORBA::Exception& e) {
            throw UsageError("not a valid object reference (" + exceptionText(e) + ")");
        }
        found_path = "the component of that reference";
    } else if (path.shortName) {
        std::vector<ComponentEntry> matches;
        for (auto& entry : listComponents(path.nameServer)) {
            std::size_t slash = entry.path.rfind('/');
            if (entry.path.substr(slash + 1) == path.namePath)
                matches.push_back(entry);
        }
        if (matches.empty())
            throw Error("no component " + spec + " in the naming service at " + path.nameServer);
        if (matches.size() > 1) {
            std::string paths;
            for (const auto& match : matches)
                paths += " " + match.path;
            throw Error("component name " + spec + " is ambiguous; use a full path:" + paths);
        }
        object = matches[0].object;
        found_path = matches[0].path;
    } else {
        CORBA::Object_var root_object = rootContext(path.nameServer);
        CosNaming::NamingContext_var root = CosNaming::NamingContext::_narrow(root_object);
        try {
            object = root->resolve(toName(path.namePath));
        } catch (const CosNaming::NamingContext::NotFound&) {
            throw Error("no component " + path.namePath + " in the naming service at " +
                        path.nameServer);
        } catch (const CORBA::Exception& e) {
            throw Error("cannot resolve " + path.namePath + " (" + exceptionText(e) + ")");
        }
        found_path = "/" + path.nameServer + "/" + path.namePath;
    }
    full_path = found_path;
    return object._retn();
}

void Client::unbind(const std::string& full_path)
{
    ComponentPath path;
    if (!parseComponentPath(full_path, m_ns, path) || path.shortName)
        throw UsageError("\"" + full_path + "\" is not a naming path");
    CORBA::Object_var root_object = rootContext(path.nameServer);
    CosNaming::NamingContext_var root = CosNaming::NamingContext::_narrow(root_object);
    try {
        root->unbind(toName(path.namePath));
    } catch (const CosNaming::NamingContext::NotFound&) {
        throw Error("no name " + path.namePath + " in the naming service at " + path.nameServer);
    } catch (const CORBA::Exception& e) {
        throw Error("cannot unbind " + path.namePath + " (" + exceptionText(e) + ")");
    }
}

RTC::RTObject_ptr Client::resolveComponent(const std::string& spec, std::string* full_path)
{
    std::string found_path;
    CORBA::Object_var object = resolveBinding(spec, found_path);
    RTC::RTObject_var component;
    try {
        component = RTC::RTObject::_narrow(object);
    } catch (const CORBA::Exception& e) {
        throw Error("component " + spec + " does not answer (" + exceptionText(e) + ")");
    }
    if (CORBA::is_nil(component))
        throw Error(found_path + " is not an RT-component");
    if (full_path)
        *full_path = found_path;
    return component._retn();
}

RTC::PortService_ptr Client::findPort(RTC::RTObject_ptr comp, const std::string& port_name,
                                      std::string* full_name)
{
    RTC::PortServiceList_var ports = comp->get_ports();
    std::string names;
    for (CORBA::ULong i = 0; i < ports->length(); ++i) {
        RTC::PortProfile_var profile = ports[i]->get_port_profile();
        std::string name = profile->name.in();
        if (portNameMatches(name, port_name)) {
            if (full_name)
                *full_name = name;
            return RTC::PortService::_duplicate(ports[i]);
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    throw Error("no port " + port_name + " (ports: " + (names.empty() ? "none" : names) + ")");
}

RTC::PortService_ptr Client::resolvePort(const std::string& spec, RTC::RTObject_out comp)
{
    std::string component, port;
    if (!splitPortSpec(spec, component, port))
        throw UsageError("\"" + spec + "\" is not COMP:PORT");
    RTC::RTObject_var resolved = resolveComponent(component);
    RTC::PortService_ptr found = findPort(resolved, port);
    comp = resolved._retn();
    return found;
}

RTC::ExecutionContext_ptr Client::ownContext(RTC::RTObject_ptr comp)
{
    RTC::ExecutionContextList_var contexts = comp->get_owned_contexts();
    if (contexts->length() == 0 || CORBA::is_nil(contexts[0]))
        throw Error("the component has no execution context");
    return RTC::ExecutionContext::_duplicate(contexts[0]);
}

} // namespace client
