#include <rtm/InPortBase.h>

#include "dataport/CdrInPortServant.h"
#include <rtm/ConnectionPolicy.h>
#include <rtm/ConnectionRules.h>
#include "dataport/ProfileProperties.h"
#include <rtm/DuplicateConnection.h>
#include "dataport/PortDefaults.h"
#include "dataport/RecordBuffer.h"
#include "dataport/SharedMemorySegment.h"
#include "dataport/WriterWatch.h"
#include "component/ServantRelease.h"

#include <omniORB4/omniORB.h>

#include <chrono>
#include <vector>

#include "coil/Log.h"

namespace RTC {

using namespace dataport;

InPortBase::InPortBase(const char* name, const char* data_type, RecordFactory factory)
    : PortBase(name)
    , m_dataType(data_type)
    , m_buffer(std::make_shared<RecordBuffer>(name, factory, kBufferLength))
    , m_settings(new PortSettings)
{
    addProperty("port.port_type", "DataInPort");
    addProperty("dataport.data_type", data_type);
    addProperty("dataport.interface_type", "corba_cdr,shared_memory");
    addProperty("dataport.dataflow_type", "push");
    addProperty("dataport.subscription_type", "Any");
}

InPortBase::~InPortBase()
{
    m_writerWatch.reset();
    std::vector<std::string> ids;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        for (const auto& connection : m_connections)
            ids.push_back(connection.first);
    }
    for (const std::string& id : ids)
        releaseConnection(id);
    awaitPoaRelease(*this);
}

void InPortBase::applySettings(const coil::Properties& settings)
{
    *m_settings = portSettingsFrom(settings, "InPort " + getName());
    if (m_settings->allowDuplicates)
        addProperty("dataport.allow_dup_connection", "YES");
}

bool InPortBase::isNew()
{
    return m_buffer->isNew();
}

void InPortBase::setMaxRecordSize(std::size_t bytes)
{
    m_buffer->setMaxRecordSize(bytes);
}

std::size_t InPortBase::maxRecordSize() const
{
    return m_buffer->maxRecordSize();
}

std::size_t InPortBase::waiting() const
{
    return m_buffer->waiting();
}

void InPortBase::setOnReceived(std::function<void()> callback)
{
    m_buffer->setOnReceived(std::move(callback));
}

OpenRTM::PortStatus InPortBase::putCdr(const unsigned char* data, std::size_t size,
                                       bool little_endian)
{
    return m_buffer->receive(data, size, little_endian ? ByteOrder::Little : ByteOrder::Big);
}

std::unique_ptr<InPortRecord> InPortBase::takeOldest()
{
    return m_buffer->takeOldest();
}

void InPortBase::recycle(std::unique_ptr<InPortRecord> record)
{
    m_buffer->recycle(std::move(record));
}

ReturnCode_t InPortBase::publishInterfaces(ConnectorProfile& connector_profile)
{
    PropertyMap property_map = stringProperties(connector_profile.properties);
    std::string refusal = connectionRefusal(property_map, m_dataType);
    PolicyReading reading = readConnectionPolicy(property_map, Side::InPort, *m_settings);
    if (refusal.empty())
        refusal = reading.refusal;
    if (refusal.empty())
        refusal = duplicateRefusal(getProfile(), connector_profile, reading.policy.allowDuplicates);
    if (!refusal.empty()) {
        log::warn("InPort " + getName() + ": connection refused: " + refusal);
        return BAD_PARAMETER;
    }
    const std::string connector_id(connector_profile.connector_id);
    for (const std::string& warning : reading.warnings)
        log::warn("InPort " + getName() + ": connection " + connector_id + ": " + warning);

    SDOPackage::NVList& properties = connector_profile.properties;
    if (stringProperty(properties, "dataport.data_type").empty())
        setStringProperty(properties, "dataport.data_type", m_dataType);
    // Offer both byte orders unless the connecting tool chose; the writer
    // takes the first entry, as this port does.
    std::string endian = stringProperty(properties, "dataport.serializer.cdr.endian");
    if (endian.empty()) {
        endian = "little,big";
        setStringProperty(properties, "dataport.serializer.cdr.endian", endian);
    }
    ByteOrder order = ByteOrder::Little;
    chooseByteOrder(endian, order);

    // Under shared_memory the records come through a segment of this
    // connection's own; the writer finds it by the name offered here.
    std::shared_ptr<SharedMemorySegment> segment;
    if (usesSharedMemory(property_map)) {
        std::string error;
        segment = SharedMemorySegment::create(&error);
        if (!segment) {
            log::warn("InPort " + getName() + ": connection refused: " + error);
            return RTC_ERROR;
        }
        setStringProperty(properties, kSharedMemoryAddressKey, segment->name());
    }

    try {
        // Held here until the POA holds it; deactivation then frees it.
        auto received = std::make_shared<CdrInPortServant::Counter>(0);
        PortableServer::ServantBase_var servant = new CdrInPortServant(
            m_buffer, order, received, getName(), connector_id, std::move(segment));
        PortableServer::POA_var poa = servant->_default_POA();
        PortableServer::ObjectId_var id = poa->activate_object(servant.in());
        CORBA::Object_var object = poa->id_to_reference(id);
        int no_args = 0;
        CORBA::ORB_var orb = CORBA::ORB_init(no_args, nullptr);
        CORBA::String_var ior = orb->object_to_string(object);

        setStringProperty(properties, "dataport.corba_cdr.inport_ior", ior.in());
        // The reference goes in with its own type, as readers of the property
        // may extract it as an InPortCdr directly.
        OpenRTM::InPortCdr_var inport = OpenRTM::InPortCdr::_narrow(object);
        CORBA::Any reference;
        reference <<= inport.in();
        setAnyProperty(properties, "dataport.corba_cdr.inport_ref", reference);

        releaseConnection(connector_id);
        {
            std::lock_guard<std::mutex> lock(m_connectionsMutex);
            m_poa = PortableServer::POA::_duplicate(poa);
            Connection& connection = m_connections[connector_id];
            connection.objectId = id._retn();
            connection.received = received;
        }
        // The buffer takes the newest connection's shape; a blocked put stays
        // clear of the writer's stall bound.
        m_buffer->setPolicy(
            reading.policy.buffer,
            std::chrono::milliseconds(static_cast<long long>(reading.policy.stallTimeout * 800.0)));
        watchWriters(connector_profile, received, reading.policy);
    } catch (const CORBA::Exception& e) {
        log::error("InPort " + getName() + ": cannot offer its InPortCdr object (" + e._name() +
                   ")");
        return RTC_ERROR;
    }
    return RTC_OK;
}

ReturnCode_t InPortBase::notify_connect(ConnectorProfile& connector_profile)
{
    ReturnCode_t result = PortBase::notify_connect(connector_profile);
    if (result != RTC_OK)
        releaseConnection(std::string(connector_profile.connector_id));
    return result;
}

ReturnCode_t InPortBase::subscribeInterfaces(const ConnectorProfile&)
{
    // A push InPort needs nothing from the writer.
    return RTC_OK;
}

void InPortBase::unsubscribeInterfaces(const ConnectorProfile& connector_profile)
{
    releaseConnection(std::string(connector_profile.connector_id));
}

void InPortBase::describeConnection(ConnectorProfile& connector_profile) const
{
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    auto found = m_connections.find(std::string(connector_profile.connector_id));
    if (found != m_connections.end() && found->second.received)
        setStringProperty(connector_profile.properties, "status.received",
                          std::to_string(found->second.received->load()));
}

void InPortBase::watchWriters(const ConnectorProfile& connector_profile,
                              std::shared_ptr<const std::atomic<unsigned long long>> received,
                              const ConnectionPolicy& policy)
{
    std::vector<PortService_var> writers = otherPorts(connector_profile);
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    if (!m_writerWatch)
        m_writerWatch.reset(
            new WriterWatch([this](const std::string& id, const std::string& reason) {
                forgetConnection(id, reason);
            }));
    m_writerWatch->watch(std::string(connector_profile.connector_id), std::move(writers),
                         std::move(received), policy.stallTimeout, policy.giveUpTime);
}

void InPortBase::forgetConnection(const std::string& connector_id, const std::string& reason)
{
    ConnectorProfile_var profile = get_connector_profile(connector_id.c_str());
    log::warn("InPort " + getName() + ": connection " + connector_id + " dropped: " + reason);
    releaseConnection(connector_id);
    eraseConnector(connector_id);
    onDisconnected(connector_id);
    // Best effort: the writer's port forgets it too, if it is there at all.
    omniORB::setClientThreadCallTimeout(1000);
    for (CORBA::ULong i = 0; i < profile->ports.length(); ++i) {
        try {
            if (!profile->ports[i]->_is_equivalent(getPortRef()))
                profile->ports[i]->notify_disconnect(connector_id.c_str());
        } catch (const CORBA::Exception&) { }
    }
}

void InPortBase::releaseConnection(const std::string& connector_id)
{
    PortableServer::ObjectId_var id;
    PortableServer::POA_var poa;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        auto found = m_connections.find(connector_id);
        if (found == m_connections.end())
            return;
        id = found->second.objectId._retn();
        m_connections.erase(found);
        if (m_writerWatch)
            m_writerWatch->unwatch(connector_id);
        poa = PortableServer::POA::_duplicate(m_poa);
    }
    try {
        // A writer that still puts to this object gets OBJECT_NOT_EXIST.
        poa->deactivate_object(id.in());
    } catch (const CORBA::Exception&) {
        // The ORB is already shutting down; the object goes with it.
    }
}

} // namespace RTC
