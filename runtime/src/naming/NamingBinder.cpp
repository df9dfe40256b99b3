#include "naming/NamingBinder.h"

#include "coil/Log.h"
#include "manager/ManagerConfig.h"

#include <omniORB4/Naming.hh>

namespace RTC {

namespace {

// How long a naming service may take to answer before it counts as unreachable.
constexpr CORBA::ULong namingTimeoutMs = 3000;

CosNaming::Name toName(const std::vector<std::pair<std::string, std::string>>& parts,
                       std::size_t count)
{
    CosNaming::Name name;
    name.length(static_cast<CORBA::ULong>(count));
    for (std::size_t i = 0; i < count; ++i) {
        name[static_cast<CORBA::ULong>(i)].id = parts[i].first.c_str();
        name[static_cast<CORBA::ULong>(i)].kind = parts[i].second.c_str();
    }
    return name;
}

CosNaming::NamingContext_ptr rootContext(CORBA::ORB_ptr orb, const std::string& location)
{
    CORBA::Object_var obj = orb->string_to_object(location.c_str());
    omniORB::setClientCallTimeout(obj, namingTimeoutMs);
    CosNaming::NamingContext_var root = CosNaming::NamingContext::_narrow(obj);
    if (!CORBA::is_nil(root))
        omniORB::setClientCallTimeout(root, namingTimeoutMs);
    return root._retn();
}

bool unreachable(const CORBA::SystemException& e)
{
    return dynamic_cast<const CORBA::TRANSIENT*>(&e) != nullptr ||
        dynamic_cast<const CORBA::TIMEOUT*>(&e) != nullptr ||
        dynamic_cast<const CORBA::COMM_FAILURE*>(&e) != nullptr;
}

// A bound object whose server answers no more (or says it is gone).
bool isGone(CORBA::Object_ptr obj)
{
    try {
        omniORB::setClientCallTimeout(obj, namingTimeoutMs);
        return obj->_non_existent();
    } catch (const CORBA::SystemException&) {
        return true;
    }
}

} // namespace

NamingBinder::NamingBinder(CORBA::ORB_ptr orb, std::vector<std::string> locations)
    : m_orb(CORBA::ORB::_duplicate(orb))
    , m_locations(std::move(locations))
{ }

bool NamingBinder::bindIn(const std::string& location, const Registration& registration)
{
    auto parts = splitNamingPath(registration.path);
    CosNaming::NamingContext_var root = rootContext(m_orb, location);
    if (CORBA::is_nil(root))
        return false;
    // Contexts on the way are made when missing; compound names resolve
    // through the ones that exist.
    for (std::size_t depth = 1; depth < parts.size(); ++depth) {
        try {
            CosNaming::NamingContext_var created = root->bind_new_context(toName(parts, depth));
        } catch (const CosNaming::NamingContext::AlreadyBound&) { }
    }
    root->rebind(toName(parts, parts.size()), registration.object);
    return true;
}

bool NamingBinder::bind(const std::string& path, CORBA::Object_ptr obj, const std::string& owner)
{
    if (splitNamingPath(path).empty()) {
        log::error(owner + ": empty naming path; not bound");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    forget(path);
    m_registrations.push_back(Registration{path, CORBA::Object::_duplicate(obj), owner});
    const Registration& registration = m_registrations.back();
    bool bound = false;
    for (const auto& location : m_locations) {
        try {
            if (!bindIn(location, registration)) {
                log::warn(owner + ": " + location + " is not a naming service; not bound there");
                continue;
            }
            log::info(owner + " bound as " + path + " in " + location);
            m_unreachable.erase(location);
            bound = true;
        } catch (const CORBA::SystemException& e) {
            if (unreachable(e)) {
                m_unreachable.insert(location);
                reportUnreachable(location, owner);
            } else {
                log::warn(owner + ": binding " + path + " in " + location + " failed (" +
                          e._name() + "); running without a name there");
            }
        } catch (const CORBA::Exception& e) {
            log::warn(owner + ": binding " + path + " in " + location + " failed (" + e._name() +
                      "); running without a name there");
        }
    }
    return bound;
}

bool NamingBinder::holds(const std::string& location, const Registration& registration)
{
    CosNaming::NamingContext_var root = rootContext(m_orb, location);
    if (CORBA::is_nil(root))
        return true; // not a naming service: nothing to repair there
    auto parts = splitNamingPath(registration.path);
    try {
        CORBA::Object_var bound = root->resolve(toName(parts, parts.size()));
        // Another live object under our name is left alone (a second
        // program with the same name); a dead one is replaced.
        return bound->_is_equivalent(registration.object) || !isGone(bound);
    } catch (const CosNaming::NamingContext::NotFound&) {
        return false;
    }
}

void NamingBinder::refresh(bool rebind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& location : m_locations) {
        bool was_unreachable = m_unreachable.count(location) != 0;
        try {
            // Asked every time, so that a service that goes away is noticed
            // even when nothing is to be repaired there.
            CosNaming::NamingContext_var root = rootContext(m_orb, location);
            if (CORBA::is_nil(root) || root->_non_existent())
                continue;
            for (const auto& registration : m_registrations) {
                if ((!rebind && !was_unreachable) || holds(location, registration))
                    continue;
                if (bindIn(location, registration))
                    log::info(registration.owner + " registered again as " + registration.path +
                              " in " + location);
            }
            m_unreachable.erase(location);
            m_reported.erase(location);
        } catch (const CORBA::SystemException& e) {
            if (unreachable(e)) {
                m_unreachable.insert(location);
                continue;
            }
            log::warn(std::string("naming check in ") + location + " failed (" + e._name() + ")");
        } catch (const CORBA::Exception& e) {
            log::warn(std::string("naming check in ") + location + " failed (" + e._name() + ")");
        }
    }
}

void NamingBinder::reportUnreachable(const std::string& location, const std::string& owner)
{
    if (!m_reported.insert(location).second)
        return;
    log::warn(owner + ": naming service " + location +
              " cannot be reached; running without a name there");
}

void NamingBinder::forget(const std::string& path)
{
    for (auto it = m_registrations.begin(); it != m_registrations.end();) {
        if (it->path == path)
            it = m_registrations.erase(it);
        else
            ++it;
    }
}

void NamingBinder::unbind(const std::string& path)
{
    auto parts = splitNamingPath(path);
    if (parts.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    forget(path);
    for (const auto& location : m_locations) {
        try {
            CosNaming::NamingContext_var root = rootContext(m_orb, location);
            if (!CORBA::is_nil(root))
                root->unbind(toName(parts, parts.size()));
        } catch (const CORBA::Exception&) {
            // Unreachable or unbound already: nothing left to clean up there.
        }
    }
}

} // namespace RTC
