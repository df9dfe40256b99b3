#include "NamingBinder.h"

#include "Log.h"
#include "ManagerConfig.h"

#include <omniORB4/Naming.hh>

namespace RTC {

namespace {

// How long a naming service may take to answer before it counts as unreachable.
constexpr CORBA::ULong namingTimeoutMs = 3000;

CosNaming::Name toName(const std::vector<std::pair<std::string, std::string>>& parts, std::size_t count)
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

} // namespace

NamingBinder::NamingBinder(CORBA::ORB_ptr orb, std::vector<std::string> locations)
    : m_orb(CORBA::ORB::_duplicate(orb)), m_locations(std::move(locations))
{
}

bool NamingBinder::bind(const std::string& path, CORBA::Object_ptr obj, const std::string& owner)
{
    auto parts = splitNamingPath(path);
    if (parts.empty()) {
        log::error(owner + ": empty naming path; not bound");
        return false;
    }
    bool bound = false;
    for (const auto& location : m_locations) {
        try {
            CosNaming::NamingContext_var root = rootContext(m_orb, location);
            if (CORBA::is_nil(root)) {
                log::error(owner + ": " + location + " is not a naming service; not bound there");
                continue;
            }
            // Contexts on the way are made when missing; compound names
            // resolve through the ones that exist.
            for (std::size_t depth = 1; depth < parts.size(); ++depth) {
                try {
                    CosNaming::NamingContext_var created = root->bind_new_context(toName(parts, depth));
                } catch (const CosNaming::NamingContext::AlreadyBound&) {
                }
            }
            root->rebind(toName(parts, parts.size()), obj);
            log::info(owner + " bound as " + path + " in " + location);
            bound = true;
        } catch (const CORBA::TRANSIENT&) {
            reportUnreachable(location, owner);
        } catch (const CORBA::TIMEOUT&) {
            reportUnreachable(location, owner);
        } catch (const CORBA::Exception& e) {
            log::error(owner + ": binding " + path + " in " + location + " failed (" + e._name() +
                       "); running without a name there");
        }
    }
    return bound;
}

void NamingBinder::reportUnreachable(const std::string& location, const std::string& owner)
{
    if (!m_reported.insert(location).second)
        return;
    log::error(owner + ": naming service " + location + " cannot be reached; running without a name there");
}

void NamingBinder::unbind(const std::string& path)
{
    auto parts = splitNamingPath(path);
    if (parts.empty())
        return;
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
