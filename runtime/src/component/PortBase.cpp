#include <rtm/PortBase.h>

#include "coil/Log.h"
#include "component/ServantRelease.h"
#include "coil/Uuid.h"

#include <vector>

namespace RTC {

PortBase::PortBase(const char* name)
    : m_name(name ? name : "")
{
    m_profile.name = m_name.c_str();
    m_profile.port_ref = RTC::PortService::_nil();
    m_profile.owner = RTC::RTObject::_nil();
}

PortBase::~PortBase() = default;

PortProfile* PortBase::get_port_profile()
{
    return new PortProfile(getProfile());
}

ConnectorProfileList* PortBase::get_connector_profiles()
{
    ConnectorProfileList* list;
    {
        std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
        list = new ConnectorProfileList(m_profile.connector_profiles);
    }
    for (CORBA::ULong i = 0; i < list->length(); ++i)
        describeConnection((*list)[i]);
    return list;
}

ConnectorProfile* PortBase::get_connector_profile(const char* connector_id)
{
    ConnectorProfile_var profile = new ConnectorProfile;
    if (connector_id == nullptr || !findConnector(connector_id, profile.inout())) {
        // An unknown id answers an empty profile.
        profile = new ConnectorProfile;
    } else {
        describeConnection(profile.inout());
    }
    return profile._retn();
}

ReturnCode_t PortBase::connect(ConnectorProfile& connector_profile)
{
    if (connector_profile.ports.length() == 0)
        return BAD_PARAMETER;
    if (std::string(connector_profile.connector_id.in()).empty())
        connector_profile.connector_id = newUuid().c_str();
    try {
        return connector_profile.ports[0]->notify_connect(connector_profile);
    } catch (const CORBA::Exception& e) {
        log::error(m_name + ": connect failed: the first port of the connector is unreachable (" +
                   e._name() + ")");
        return RTC_ERROR;
    }
}

void PortBase::setConnectionLimit(int limit_value)
{
    m_connectionLimit = limit_value < 0 ? -1 : limit_value;
}

std::string PortBase::portType() const
{
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    for (CORBA::ULong i = 0; i < m_profile.properties.length(); ++i) {
        if (std::string(m_profile.properties[i].name.in()) == "port.port_type") {
            const char* type = nullptr;
            if (m_profile.properties[i].value >>= type)
                return type;
        }
    }
    return "";
}

bool PortBase::hasRoomFor(const std::string& connector_id) const
{
    const int limit = m_connectionLimit;
    if (limit < 0)
        return true;
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    const ConnectorProfileList& list = m_profile.connector_profiles;
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        if (connector_id == list[i].connector_id.in())
            return true;
    return list.length() < static_cast<CORBA::ULong>(limit);
}

ReturnCode_t PortBase::notify_connect(ConnectorProfile& connector_profile)
{
    if (!hasRoomFor(connector_profile.connector_id.in())) {
        // A line at the 1st, 2nd, 4th, 8th... refusal: a flood of requests
        // cannot flood the log.
        const unsigned long refused = ++m_refusedConnections;
        if ((refused & (refused - 1)) == 0)
            log::warn(m_name + ": connection refused: the port has its " +
                      std::to_string(m_connectionLimit.load()) +
                      " connections (connection_limit; " + std::to_string(refused) +
                      " refused so far)");
        return BAD_PARAMETER;
    }
    ReturnCode_t result = publishInterfaces(connector_profile);
    if (result != RTC_OK)
        return result;
    long index = indexIn(connector_profile);
    if (index >= 0 && static_cast<CORBA::ULong>(index + 1) < connector_profile.ports.length()) {
        try {
            result = connector_profile.ports[static_cast<CORBA::ULong>(index + 1)]->notify_connect(
                connector_profile);
        } catch (const CORBA::Exception& e) {
            log::error(m_name + ": the next port of the connector is unreachable (" + e._name() +
                       ")");
            result = RTC_ERROR;
        }
        if (result != RTC_OK)
            return result;
    }
    result = subscribeInterfaces(connector_profile);
    if (result != RTC_OK) {
        // The later ports have connected already: undo them.
        if (index >= 0 && static_cast<CORBA::ULong>(index + 1) < connector_profile.ports.length()) {
            try {
                connector_profile.ports[static_cast<CORBA::ULong>(index + 1)]->notify_disconnect(
                    connector_profile.connector_id);
            } catch (const CORBA::Exception&) { }
        }
        return result;
    }
    storeConnector(connector_profile);
    onConnected(connector_profile);
    return RTC_OK;
}

ReturnCode_t PortBase::disconnect(const char* connector_id)
{
    ConnectorProfile profile;
    if (connector_id == nullptr || !findConnector(connector_id, profile))
        return BAD_PARAMETER;
    if (profile.ports.length() == 0)
        return notify_disconnect(connector_id);
    ReturnCode_t result;
    try {
        result = profile.ports[0]->notify_disconnect(connector_id);
    } catch (const CORBA::Exception&) {
        // The first port is gone: at least forget the connection here.
        return notify_disconnect(connector_id);
    }
    // A port earlier in the chain may have dropped the connection already (a
    // writer whose reader stopped answering), which ends the chain there.
    if (findConnector(connector_id, profile))
        return notify_disconnect(connector_id);
    return result;
}

ReturnCode_t PortBase::notify_disconnect(const char* connector_id)
{
    ConnectorProfile profile;
    if (connector_id == nullptr || !findConnector(connector_id, profile))
        return BAD_PARAMETER;
    unsubscribeInterfaces(profile);
    ReturnCode_t result = RTC_OK;
    long index = indexIn(profile);
    if (index >= 0 && static_cast<CORBA::ULong>(index + 1) < profile.ports.length()) {
        try {
            result = profile.ports[static_cast<CORBA::ULong>(index + 1)]->notify_disconnect(
                connector_id);
        } catch (const CORBA::Exception&) {
            result = RTC_ERROR;
        }
    }
    eraseConnector(connector_id);
    onDisconnected(connector_id);
    return result;
}

ReturnCode_t PortBase::disconnect_all()
{
    std::vector<std::string> ids;
    {
        std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
        for (CORBA::ULong i = 0; i < m_profile.connector_profiles.length(); ++i)
            ids.emplace_back(m_profile.connector_profiles[i].connector_id.in());
    }
    ReturnCode_t result = RTC_OK;
    for (const auto& id : ids)
        if (disconnect(id.c_str()) != RTC_OK)
            result = RTC_ERROR;
    return result;
}

const std::string& PortBase::getName() const
{
    return m_name;
}

void PortBase::setName(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    m_name = name ? name : "";
    m_profile.name = m_name.c_str();
}

PortService_ptr PortBase::getPortRef()
{
    return m_objref.in();
}

void PortBase::setOwner(RTObject_ptr owner)
{
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    m_profile.owner = RTC::RTObject::_duplicate(owner);
}

void PortBase::addProperty(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    CORBA::ULong length = m_profile.properties.length();
    for (CORBA::ULong i = 0; i < length; ++i) {
        if (std::string(m_profile.properties[i].name.in()) == key) {
            m_profile.properties[i].value <<= value ? value : "";
            return;
        }
    }
    m_profile.properties.length(length + 1);
    m_profile.properties[length].name = key;
    m_profile.properties[length].value <<= value ? value : "";
}

PortProfile PortBase::getProfile() const
{
    PortProfile profile;
    {
        std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
        profile = m_profile;
    }
    for (CORBA::ULong i = 0; i < profile.connector_profiles.length(); ++i)
        describeConnection(profile.connector_profiles[i]);
    return profile;
}

bool PortBase::activatePort(PortableServer::POA_ptr poa)
{
    if (m_active)
        return true;
    try {
        m_poa = PortableServer::POA::_duplicate(poa);
        PortableServer::ObjectId_var id = m_poa->activate_object(this);
        CORBA::Object_var obj = m_poa->id_to_reference(id);
        m_objref = RTC::PortService::_narrow(obj);
        std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
        m_profile.port_ref = RTC::PortService::_duplicate(m_objref);
        m_active = true;
        return true;
    } catch (const CORBA::Exception& e) {
        log::error(m_name + ": cannot activate the port: " + e._name());
        return false;
    }
}

void PortBase::deactivatePort()
{
    if (!m_active)
        return;
    disconnect_all();
    try {
        PortableServer::ObjectId_var id = m_poa->servant_to_id(this);
        m_poa->deactivate_object(id);
    } catch (const CORBA::Exception&) {
        // Already gone.
    }
    m_active = false;
    awaitPoaRelease(*this);
}

void PortBase::appendInterface(const char* instance_name, const char* type_name,
                               PortInterfacePolarity polarity)
{
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    CORBA::ULong length = m_profile.interfaces.length();
    m_profile.interfaces.length(length + 1);
    m_profile.interfaces[length].instance_name = instance_name ? instance_name : "";
    m_profile.interfaces[length].type_name = type_name ? type_name : "";
    m_profile.interfaces[length].polarity = polarity;
}

bool PortBase::findConnector(const std::string& connector_id, ConnectorProfile& out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    for (CORBA::ULong i = 0; i < m_profile.connector_profiles.length(); ++i) {
        if (connector_id == m_profile.connector_profiles[i].connector_id.in()) {
            out = m_profile.connector_profiles[i];
            return true;
        }
    }
    return false;
}

std::vector<PortService_var> PortBase::otherPorts(const ConnectorProfile& connector_profile)
{
    std::vector<PortService_var> others;
    for (CORBA::ULong i = 0; i < connector_profile.ports.length(); ++i) {
        bool own = false;
        try {
            own = connector_profile.ports[i]->_is_equivalent(getPortRef());
        } catch (const CORBA::Exception&) { }
        if (!own)
            others.push_back(RTC::PortService::_duplicate(connector_profile.ports[i]));
    }
    return others;
}

void PortBase::eraseConnector(const std::string& connector_id)
{
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    ConnectorProfileList& list = m_profile.connector_profiles;
    CORBA::ULong kept = 0;
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        if (connector_id == list[i].connector_id.in())
            continue;
        if (kept != i)
            list[kept] = list[i];
        ++kept;
    }
    list.length(kept);
}

void PortBase::storeConnector(const ConnectorProfile& connector_profile)
{
    std::lock_guard<std::recursive_mutex> lock(m_profileMutex);
    ConnectorProfileList& list = m_profile.connector_profiles;
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        if (std::string(list[i].connector_id.in()) == connector_profile.connector_id.in()) {
            list[i] = connector_profile;
            return;
        }
    }
    CORBA::ULong length = list.length();
    list.length(length + 1);
    list[length] = connector_profile;
}

long PortBase::indexIn(const ConnectorProfile& connector_profile) const
{
    if (CORBA::is_nil(m_objref))
        return -1;
    for (CORBA::ULong i = 0; i < connector_profile.ports.length(); ++i) {
        try {
            if (connector_profile.ports[i]->_is_equivalent(m_objref))
                return static_cast<long>(i);
        } catch (const CORBA::Exception&) {
            // An unreachable port is not this one.
        }
    }
    return -1;
}

} // namespace RTC
