#include <rtm/OutPortBase.h>

#include <rtm/ConnectionPolicy.h>
#include <rtm/ConnectionRules.h>
#include "dataport/ProfileProperties.h"
#include <rtm/DuplicateConnection.h>
#include "dataport/OutPortConnection.h"
#include "dataport/PortDefaults.h"
#include "component/ServantRelease.h"

#include <algorithm>

#include "coil/Log.h"

namespace RTC {

using namespace dataport;

OutPortBase::OutPortBase(const char* name, const char* data_type)
    : PortBase(name)
    , m_dataType(data_type)
    , m_settings(new PortSettings)
{
    addProperty("port.port_type", "DataOutPort");
    addProperty("dataport.data_type", data_type);
    addProperty("dataport.interface_type", "corba_cdr,shared_memory");
    addProperty("dataport.dataflow_type", "push");
    addProperty("dataport.subscription_type", "flush,new,periodic");
}

OutPortBase::~OutPortBase()
{
    std::vector<ConnectionPtr> connections;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        connections.swap(m_connections);
    }
    connections.clear(); // stops their threads
    awaitPoaRelease(*this);
}

void OutPortBase::applySettings(const coil::Properties& settings)
{
    *m_settings = portSettingsFrom(settings, "OutPort " + getName());
    if (m_settings->allowDuplicates)
        addProperty("dataport.allow_dup_connection", "YES");
}

std::size_t OutPortBase::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    return static_cast<std::size_t>(
        std::count_if(m_connections.begin(), m_connections.end(),
                      [](const ConnectionPtr& c) { return !c->ending(); }));
}

void OutPortBase::sweepEnded()
{
    std::vector<ConnectionPtr> ended;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        auto first_ended =
            std::stable_partition(m_connections.begin(), m_connections.end(),
                                  [](const ConnectionPtr& c) { return !c->ended(); });
        ended.assign(first_ended, m_connections.end());
        m_connections.erase(first_ended, m_connections.end());
    }
    // Released here, outside the lock: each joins its finished thread.
}

bool OutPortBase::deliver(const void* record, Marshaller marshal)
{
    std::lock_guard<std::mutex> write_lock(m_writeMutex);
    sweepEnded();
    std::vector<ConnectionPtr> connections;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        connections = m_connections;
    }

    bool marshalled[2] = {false, false}; // little, big
    OutPortConnection::SharedRecord copies[2];
    bool all_taken = true;
    const bool listening = m_listening.load();
    cdrMemoryStream snapshot; // for the listeners, once
    bool have_snapshot = false;
    for (const ConnectionPtr& connection : connections) {
        if (connection->ending())
            continue; // no longer a connection of this port
        ConnectorInfo info;
        if (listening) {
            if (!have_snapshot)
                snapshotForListeners(record, marshal, snapshot);
            have_snapshot = true;
            info = m_listeners->infoOf(connection->id());
            m_listeners->notify(ON_BUFFER_WRITE, info, snapshot);
        }
        const int order = connection->littleEndian() ? 0 : 1;
        MarshalledRecord& marshalled_record = order == 0 ? m_littleEndianRecord : m_bigEndianRecord;
        if (!marshalled[order]) {
            marshalled_record.clear();
            marshal(record, marshalled_record);
            marshalled[order] = true;
        }
        if (!connection->sendsOnItsOwnThread()) {
            if (listening)
                m_listeners->notify(ON_SEND, info, snapshot);
            const bool taken = connection->send(marshalled_record);
            if (listening)
                m_listeners->notify(taken ? ON_RECEIVED : ON_RECEIVER_ERROR, info, snapshot);
            all_taken = taken && all_taken;
            continue;
        }
        // The connection's thread sends later: it gets a copy of its own,
        // shared by every such connection of this byte order.
        if (!copies[order]) {
            auto bytes = std::make_shared<RecordBytes>(marshalled_record.size());
            if (!bytes->empty())
                marshalled_record.copyTo(bytes->data());
            copies[order] = std::move(bytes);
        }
        all_taken = connection->hand(copies[order]) && all_taken;
    }
    return all_taken;
}

ReturnCode_t OutPortBase::publishInterfaces(ConnectorProfile& connector_profile)
{
    PropertyMap properties = stringProperties(connector_profile.properties);
    std::string refusal = connectionRefusal(properties, m_dataType);
    PolicyReading reading = readConnectionPolicy(properties, Side::OutPort, *m_settings);
    if (refusal.empty())
        refusal = reading.refusal;
    if (refusal.empty())
        refusal = duplicateRefusal(getProfile(), connector_profile, reading.policy.allowDuplicates);
    if (!refusal.empty()) {
        log::warn("OutPort " + getName() + ": connection refused: " + refusal);
        return BAD_PARAMETER;
    }
    if (stringProperty(connector_profile.properties, "dataport.data_type").empty())
        setStringProperty(connector_profile.properties, "dataport.data_type", m_dataType);
    return RTC_OK;
}

ReturnCode_t OutPortBase::subscribeInterfaces(const ConnectorProfile& connector_profile)
{
    const SDOPackage::NVList& properties = connector_profile.properties;
    PropertyMap property_map = stringProperties(properties);
    std::string refusal = connectionRefusal(property_map, m_dataType);
    PolicyReading reading = readConnectionPolicy(property_map, Side::OutPort, *m_settings);
    if (refusal.empty())
        refusal = reading.refusal;
    if (!refusal.empty()) {
        log::warn("OutPort " + getName() + ": connection refused: " + refusal);
        return BAD_PARAMETER;
    }
    ByteOrder order = ByteOrder::Little;
    chooseByteOrder(stringProperty(properties, "dataport.serializer.cdr.endian"), order);

    OutPortConnection::Setup setup;
    setup.portName = getName();
    setup.id = static_cast<const char*>(connector_profile.connector_id);
    setup.littleEndian = order == ByteOrder::Little;
    setup.policy = reading.policy;
    try {
        CORBA::Object_var object;
        std::string ior = stringProperty(properties, "dataport.corba_cdr.inport_ior");
        if (!ior.empty()) {
            int no_args = 0;
            CORBA::ORB_var orb = CORBA::ORB_init(no_args, nullptr);
            object = orb->string_to_object(ior.c_str());
        } else {
            object = objectProperty(properties, "dataport.corba_cdr.inport_ref");
        }
        setup.inport = OpenRTM::InPortCdr::_narrow(object);
    } catch (const CORBA::Exception& e) {
        log::warn("OutPort " + getName() + ": the InPort's reference is unusable (" + e._name() +
                  ")");
        return RTC_ERROR;
    }
    if (CORBA::is_nil(setup.inport)) {
        log::warn("OutPort " + getName() +
                  ": connection refused: the connector profile holds no InPortCdr reference");
        return RTC_ERROR;
    }
    if (usesSharedMemory(property_map)) {
        std::string error;
        setup.segment =
            SharedMemorySegment::open(stringProperty(properties, kSharedMemoryAddressKey), &error);
        if (!setup.segment) {
            log::warn("OutPort " + getName() + ": connection refused: " + error);
            return BAD_PARAMETER;
        }
    }
    setup.peers = otherPorts(connector_profile);
    setup.onLost = [this](const std::string& id) { eraseConnector(id); };
    for (const std::string& warning : reading.warnings)
        log::warn("OutPort " + getName() + ": connection " + setup.id + ": " + warning);

    auto connection = std::make_shared<OutPortConnection>(std::move(setup));
    ConnectionPtr replaced;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        for (ConnectionPtr& c : m_connections) {
            if (c->id() == connection->id()) {
                replaced = c;
                c = connection;
            }
        }
        if (!replaced)
            m_connections.push_back(connection);
    }
    return RTC_OK;
}

void OutPortBase::unsubscribeInterfaces(const ConnectorProfile& connector_profile)
{
    std::string id(connector_profile.connector_id);
    std::vector<ConnectionPtr> removed;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        auto kept = std::stable_partition(m_connections.begin(), m_connections.end(),
                                          [&](const ConnectionPtr& c) { return c->id() != id; });
        removed.assign(kept, m_connections.end());
        m_connections.erase(kept, m_connections.end());
    }
    // Released outside the lock: a call to the reader under way ends within
    // the stall bound.
}

void OutPortBase::describeConnection(ConnectorProfile& connector_profile) const
{
    ConnectionPtr connection;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        for (const ConnectionPtr& c : m_connections)
            if (c->id() == static_cast<const char*>(connector_profile.connector_id))
                connection = c;
    }
    if (connection)
        connection->describe(connector_profile.properties);
}

} // namespace RTC
