// Connector listeners of InPorts and OutPorts: registration, the
// connection infos they are given, and the events of reading.
#include <rtm/InPortBase.h>
#include <rtm/OutPortBase.h>

#include "coil/Log.h"
#include "dataport/RecordBuffer.h"

namespace RTC {

namespace {

ConnectorInfo connectorInfoOf(const ConnectorProfile& profile)
{
    coil::vstring ports;
    int no_args = 0;
    CORBA::ORB_var orb = CORBA::ORB_init(no_args, nullptr);
    for (CORBA::ULong i = 0; i < profile.ports.length(); ++i) {
        try {
            CORBA::String_var ior = orb->object_to_string(profile.ports[i]);
            ports.push_back(ior.in());
        } catch (const CORBA::Exception&) {
            ports.push_back("");
        }
    }
    coil::Properties all;
    for (CORBA::ULong i = 0; i < profile.properties.length(); ++i) {
        const char* value = nullptr;
        if (profile.properties[i].value >>= value)
            all.setProperty(profile.properties[i].name.in(), value);
    }
    return ConnectorInfo(profile.name.in(), profile.connector_id.in(), ports,
                         all.getNode("dataport"));
}

bool hostIsLittleEndian()
{
    const unsigned short one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 1;
}

// Kinds a port of the side never raises: adding one is said in one line.
bool inPortRaises(ConnectorDataListenerType type)
{
    return type != ON_BUFFER_OVERWRITE && type != ON_SEND && type != ON_RECEIVER_ERROR;
}
bool inPortRaises(ConnectorListenerType type)
{
    return type == ON_BUFFER_EMPTY || type == ON_CONNECT || type == ON_DISCONNECT;
}
bool outPortRaises(ConnectorDataListenerType type)
{
    return type == ON_BUFFER_WRITE || type == ON_SEND || type == ON_RECEIVED ||
        type == ON_RECEIVER_ERROR;
}
bool outPortRaises(ConnectorListenerType type)
{
    return type == ON_CONNECT || type == ON_DISCONNECT;
}

void sayNotRaised(const std::string& port, const char* side, const char* kind)
{
    log::warn(std::string(side) + " " + port + ": connector listener " + kind +
              " is accepted but never called by this runtime");
}

} // namespace

// ---- InPortBase

void InPortBase::addConnectorDataListener(ConnectorDataListenerType listener_type,
                                          ConnectorDataListener* listener, bool autoclean)
{
    if (!inPortRaises(listener_type))
        sayNotRaised(getName(), "InPort", ConnectorDataListener::toString(listener_type));
    m_listeners->add(listener_type, listener, autoclean);
    m_listening = true;
    std::shared_ptr<ConnectorListeners> listeners = m_listeners;
    m_buffer->setPutObserver([listeners](const cdrMemoryStream& data, OpenRTM::PortStatus status) {
        const ConnectorInfo info = listeners->infoOf(dataport::ReceivingConnection::current());
        switch (status) {
        case OpenRTM::PORT_OK:
            listeners->notify(ON_BUFFER_WRITE, info, data);
            listeners->notify(ON_RECEIVED, info, data);
            break;
        case OpenRTM::BUFFER_FULL:
            listeners->notify(ON_BUFFER_FULL, info, data);
            listeners->notify(ON_RECEIVER_FULL, info, data);
            break;
        case OpenRTM::BUFFER_TIMEOUT:
            listeners->notify(ON_BUFFER_WRITE_TIMEOUT, info, data);
            listeners->notify(ON_RECEIVER_TIMEOUT, info, data);
            break;
        default:
            break;
        }
    });
}

void InPortBase::removeConnectorDataListener(ConnectorDataListenerType listener_type,
                                             ConnectorDataListener* listener)
{
    m_listeners->remove(listener_type, listener);
}

void InPortBase::addConnectorListener(ConnectorListenerType listener_type,
                                      ConnectorListener* listener, bool autoclean)
{
    if (!inPortRaises(listener_type))
        sayNotRaised(getName(), "InPort", ConnectorListener::toString(listener_type));
    m_listeners->add(listener_type, listener, autoclean);
    m_listening = true;
}

void InPortBase::removeConnectorListener(ConnectorListenerType listener_type,
                                         ConnectorListener* listener)
{
    m_listeners->remove(listener_type, listener);
}

void InPortBase::notifyRead(const void* value, ValueMarshaller marshal)
{
    if (!m_listeners->has(ON_BUFFER_READ))
        return;
    cdrMemoryStream data;
    marshal(value, data);
    m_listeners->notify(ON_BUFFER_READ, m_listeners->infoOf(""), data);
}

void InPortBase::notifyEmpty()
{
    m_listeners->notify(ON_BUFFER_EMPTY, m_listeners->infoOf(""));
}

void InPortBase::onConnected(const ConnectorProfile& connector_profile)
{
    m_listeners->connected(connectorInfoOf(connector_profile));
}

void InPortBase::onDisconnected(const std::string& connector_id)
{
    m_listeners->disconnected(connector_id);
}

// ---- OutPortBase

void OutPortBase::addConnectorDataListener(ConnectorDataListenerType listener_type,
                                           ConnectorDataListener* listener, bool autoclean)
{
    if (!outPortRaises(listener_type))
        sayNotRaised(getName(), "OutPort", ConnectorDataListener::toString(listener_type));
    m_listeners->add(listener_type, listener, autoclean);
    m_listening = true;
}

void OutPortBase::removeConnectorDataListener(ConnectorDataListenerType listener_type,
                                              ConnectorDataListener* listener)
{
    m_listeners->remove(listener_type, listener);
}

void OutPortBase::addConnectorListener(ConnectorListenerType listener_type,
                                       ConnectorListener* listener, bool autoclean)
{
    if (!outPortRaises(listener_type))
        sayNotRaised(getName(), "OutPort", ConnectorListener::toString(listener_type));
    m_listeners->add(listener_type, listener, autoclean);
    m_listening = true;
}

void OutPortBase::removeConnectorListener(ConnectorListenerType listener_type,
                                          ConnectorListener* listener)
{
    m_listeners->remove(listener_type, listener);
}

void OutPortBase::onConnected(const ConnectorProfile& connector_profile)
{
    m_listeners->connected(connectorInfoOf(connector_profile));
}

void OutPortBase::onDisconnected(const std::string& connector_id)
{
    m_listeners->disconnected(connector_id);
}

void OutPortBase::snapshotForListeners(const void* record, Marshaller marshal, cdrMemoryStream& out)
{
    MarshalledRecord native(hostIsLittleEndian());
    marshal(record, native);
    std::vector<unsigned char> bytes(native.size());
    if (!bytes.empty()) {
        native.copyTo(bytes.data());
        out.put_octet_array(bytes.data(), static_cast<int>(bytes.size()));
    }
}

} // namespace RTC
