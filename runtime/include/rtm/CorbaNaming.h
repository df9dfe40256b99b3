// RTC::CorbaNaming: a CORBA naming service reached by "host[:port]" (2809
// by default), with names in their string form ("a.host_cxt/b.rtc"), as
// the middleware's naming helper offers it. Operations raise the naming
// service's exceptions (CosNaming::NamingContext::NotFound, ...) and the
// ORB's system exceptions as they come.
#ifndef RTM_CORBANAMING_H
#define RTM_CORBANAMING_H

#include <omniORB4/CORBA.h>
#include <omniORB4/Naming.hh>

#include <string>

namespace RTC {

class CorbaNaming {
public:
    explicit CorbaNaming(CORBA::ORB_ptr orb);
    CorbaNaming(CORBA::ORB_ptr orb, const char* name_server);
    virtual ~CorbaNaming() { }

    // Resolves the service's root context; throws CORBA::SystemException
    // when it cannot be reached.
    void init(const char* name_server);
    // Whether the root context answers.
    bool isAlive();

    // Binds obj under the name; force makes the missing contexts on the way.
    void bind(const char* string_name, CORBA::Object_ptr obj, const bool force = true);
    void bind(const CosNaming::Name& name, CORBA::Object_ptr obj, const bool force = true);
    void rebind(const char* string_name, CORBA::Object_ptr obj, const bool force = true);
    void rebind(const CosNaming::Name& name, CORBA::Object_ptr obj, const bool force = true);
    void bindContext(const char* string_name, CosNaming::NamingContext_ptr name_cxt,
                     const bool force = true);
    // New reference of what the name is bound to.
    CORBA::Object_ptr resolve(const char* string_name);
    CORBA::Object_ptr resolve(const CosNaming::Name& name);
    void unbind(const char* string_name);
    void unbind(const CosNaming::Name& name);
    CosNaming::NamingContext_ptr newContext();
    CosNaming::NamingContext_ptr bindNewContext(const char* string_name, bool force = true);

    // "a.kind/b" <-> a CosNaming::Name.
    CosNaming::Name toName(const char* string_name);
    char* toString(const CosNaming::Name& name);
    // New reference of the root context (nil before init).
    CosNaming::NamingContext_ptr getRootContext();

private:
    // The context of all but the last component of name, made when force.
    CosNaming::NamingContext_ptr contextFor(const CosNaming::Name& name, bool force);

    CORBA::ORB_var m_varORB;
    std::string m_nameServer;
    CosNaming::NamingContextExt_var m_rootContext;
};

} // namespace RTC

#endif // RTM_CORBANAMING_H
