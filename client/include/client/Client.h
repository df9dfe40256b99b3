// What the tools share: the ORB, the naming service, and finding
// components and ports by the names an operator types.
#pragma once

#include <client/ComponentPath.h>
#include <client/Error.h>

#include <rtm/idl/RTCSkel.h>

#include <string>
#include <vector>

namespace client {

struct ComponentEntry {
    std::string path; // "/host:port/a.host_cxt/Comp0.rtc"
    CORBA::Object_var object;
};

class Client {
public:
    Client(CORBA::ORB_ptr orb, std::string default_ns);

    CORBA::ORB_ptr orb() { return m_orb.in(); }
    const std::string& nameServer() const { return m_ns; }

    // The component named by spec (short name, relative or full path);
    // throws Error when it is not bound, unreachable or not a component.
    RTC::RTObject_ptr resolveComponent(const std::string& spec, std::string* full_path = nullptr);
    // The object bound under spec (as resolveComponent names it), not
    // contacted: it may no longer answer.
    CORBA::Object_ptr resolveBinding(const std::string& spec, std::string& full_path);
    // Removes the binding at full_path ("/host:port/a.host_cxt/Comp0.rtc");
    // throws Error when it is not there or the naming service refuses.
    void unbind(const std::string& full_path);
    // Every "*.rtc" binding below the root of the naming service at ns.
    std::vector<ComponentEntry> listComponents(const std::string& ns);
    // The port of comp whose name matches port_name; throws Error listing
    // the ports there are.
    RTC::PortService_ptr findPort(RTC::RTObject_ptr comp, const std::string& port_name,
                                  std::string* full_name = nullptr);
    // "COMP:PORT" resolved; throws UsageError for a spec without a port.
    RTC::PortService_ptr resolvePort(const std::string& spec, RTC::RTObject_out comp);
    // The component's own execution context; throws Error when it has none.
    RTC::ExecutionContext_ptr ownContext(RTC::RTObject_ptr comp);

private:
    CORBA::Object_ptr rootContext(const std::string& ns);

    CORBA::ORB_var m_orb;
    std::string m_ns;
};

// The ORB of a tool: records of eight camera frames exceed omniORB's 2 MB
// default; a call that hangs on a dead peer ends after 30 s, longer than
// the 20 s a component's execution context takes to answer a state change.
// Objects of the tool's own (ports) are served at endpoint_host on a free
// port. TLS comes from the rtc.conf style file conf_file, else $RTCTL_CONF
// (corba.ssl.* keys); plain IIOP without one. Throws the ORB's exceptions,
// and Error when TLS is asked for but cannot be set up.
CORBA::ORB_ptr initToolOrb(const std::string& endpoint_host = "127.0.0.1",
                           const std::string& conf_file = "");
// Whether the naming service was given as corbaloc:ssliop: (set before the
// first call); with TLS only it is reached over TLS anyway.
bool& namingOverTls();
// The corbaloc of the naming service at "HOST:PORT" for the tool's ORB.
std::string namingLocation(const std::string& host_port);
// The ORB's root POA, activated, for the tool's own objects.
PortableServer::POA_ptr activeRootPoa(CORBA::ORB_ptr orb);

// "INACTIVE", "ACTIVE", "ERROR", "CREATED".
const char* stateName(RTC::LifeCycleState state);
// "RTC_OK", "PRECONDITION_NOT_MET", ...
const char* returnCodeName(RTC::ReturnCode_t code);
// A CORBA exception for a message: "TRANSIENT", "OBJECT_NOT_EXIST", ...
std::string exceptionText(const CORBA::Exception& e);
// A string held in an NVList entry's any ("" for other types).
std::string anyText(const CORBA::Any& value);

} // namespace client
