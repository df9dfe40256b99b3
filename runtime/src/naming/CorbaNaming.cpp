// RTC::CorbaNaming: string names over CosNaming for component code.
#include <rtm/CorbaNaming.h>

namespace RTC {

CorbaNaming::CorbaNaming(CORBA::ORB_ptr orb)
    : m_varORB(CORBA::ORB::_duplicate(orb))
{ }

CorbaNaming::CorbaNaming(CORBA::ORB_ptr orb, const char* name_server)
    : m_varORB(CORBA::ORB::_duplicate(orb))
{
    init(name_server);
}

void CorbaNaming::init(const char* name_server)
{
    m_nameServer = name_server ? name_server : "";
    std::string location = m_nameServer;
    if (location.find(':') == std::string::npos)
        location += ":2809";
    CORBA::Object_var object =
        m_varORB->string_to_object(("corbaloc::" + location + "/NameService").c_str());
    m_rootContext = CosNaming::NamingContextExt::_narrow(object);
    if (CORBA::is_nil(m_rootContext.in()))
        throw CORBA::OBJECT_NOT_EXIST();
}

bool CorbaNaming::isAlive()
{
    try {
        return !CORBA::is_nil(m_rootContext.in()) && !m_rootContext->_non_existent();
    } catch (const CORBA::Exception&) {
        return false;
    }
}

CosNaming::Name CorbaNaming::toName(const char* string_name)
{
    if (string_name == nullptr || string_name[0] == '\0')
        throw CosNaming::NamingContext::InvalidName();
    CosNaming::Name_var name = m_rootContext->to_name(string_name);
    return name.in();
}

char* CorbaNaming::toString(const CosNaming::Name& name)
{
    return m_rootContext->to_string(name);
}

CosNaming::NamingContext_ptr CorbaNaming::getRootContext()
{
    return CosNaming::NamingContext::_duplicate(m_rootContext.in());
}

CosNaming::NamingContext_ptr CorbaNaming::newContext()
{
    return m_rootContext->new_context();
}

CosNaming::NamingContext_ptr CorbaNaming::contextFor(const CosNaming::Name& name, bool force)
{
    CosNaming::NamingContext_var context = getRootContext();
    for (CORBA::ULong i = 0; i + 1 < name.length(); ++i) {
        CosNaming::Name step;
        step.length(1);
        step[0] = name[i];
        CORBA::Object_var next;
        try {
            next = context->resolve(step);
        } catch (const CosNaming::NamingContext::NotFound&) {
            if (!force)
                throw;
            next = context->bind_new_context(step);
        }
        context = CosNaming::NamingContext::_narrow(next);
        if (CORBA::is_nil(context.in()))
            throw CosNaming::NamingContext::CannotProceed();
    }
    return context._retn();
}

void CorbaNaming::bind(const CosNaming::Name& name, CORBA::Object_ptr obj, const bool force)
{
    CosNaming::NamingContext_var context = contextFor(name, force);
    CosNaming::Name last;
    last.length(1);
    last[0] = name[name.length() - 1];
    context->bind(last, obj);
}

void CorbaNaming::bind(const char* string_name, CORBA::Object_ptr obj, const bool force)
{
    bind(toName(string_name), obj, force);
}

void CorbaNaming::rebind(const CosNaming::Name& name, CORBA::Object_ptr obj, const bool force)
{
    CosNaming::NamingContext_var context = contextFor(name, force);
    CosNaming::Name last;
    last.length(1);
    last[0] = name[name.length() - 1];
    context->rebind(last, obj);
}

void CorbaNaming::rebind(const char* string_name, CORBA::Object_ptr obj, const bool force)
{
    rebind(toName(string_name), obj, force);
}

void CorbaNaming::bindContext(const char* string_name, CosNaming::NamingContext_ptr name_cxt,
                              const bool force)
{
    CosNaming::Name name = toName(string_name);
    CosNaming::NamingContext_var context = contextFor(name, force);
    CosNaming::Name last;
    last.length(1);
    last[0] = name[name.length() - 1];
    context->bind_context(last, name_cxt);
}

CORBA::Object_ptr CorbaNaming::resolve(const CosNaming::Name& name)
{
    return m_rootContext->resolve(name);
}

CORBA::Object_ptr CorbaNaming::resolve(const char* string_name)
{
    return resolve(toName(string_name));
}

void CorbaNaming::unbind(const CosNaming::Name& name)
{
    m_rootContext->unbind(name);
}

void CorbaNaming::unbind(const char* string_name)
{
    unbind(toName(string_name));
}

CosNaming::NamingContext_ptr CorbaNaming::bindNewContext(const char* string_name, bool force)
{
    CosNaming::Name name = toName(string_name);
    CosNaming::NamingContext_var context = contextFor(name, force);
    CosNaming::Name last;
    last.length(1);
    last[0] = name[name.length() - 1];
    return context->bind_new_context(last);
}

} // namespace RTC
