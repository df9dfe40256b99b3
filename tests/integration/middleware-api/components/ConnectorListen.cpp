// -*- C++ -*-
#include "ConnectorListen.h"

static const char* connectorlisten_spec[] = {"implementation_id",
                                             "ConnectorListen",
                                             "type_name",
                                             "ConnectorListen",
                                             "description",
                                             "Connector listener sample component",
                                             "version",
                                             "1.0",
                                             "vendor",
                                             "Skyplan stand-ins",
                                             "category",
                                             "example",
                                             "activity_type",
                                             "DataFlowComponent",
                                             "max_instance",
                                             "10",
                                             "language",
                                             "C++",
                                             "lang_type",
                                             "compile",
                                             ""};

ConnectorListen::ConnectorListen(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_inIn("in", m_in)
    , m_outOut("out", m_out)
{ }

ConnectorListen::~ConnectorListen() { }

RTC::ReturnCode_t ConnectorListen::onInitialize()
{
    addInPort("in", m_inIn);
    addOutPort("out", m_outOut);

    m_inIn.addConnectorDataListener(ON_BUFFER_WRITE, new DataListener("ON_BUFFER_WRITE"));
    m_inIn.addConnectorDataListener(ON_BUFFER_FULL, new DataListener("ON_BUFFER_FULL"));
    m_inIn.addConnectorDataListener(ON_BUFFER_WRITE_TIMEOUT,
                                    new DataListener("ON_BUFFER_WRITE_TIMEOUT"));
    m_inIn.addConnectorDataListener(ON_BUFFER_OVERWRITE, new DataListener("ON_BUFFER_OVERWRITE"));
    m_inIn.addConnectorDataListener(ON_BUFFER_READ, new DataListener("ON_BUFFER_READ"));
    m_inIn.addConnectorDataListener(ON_SEND, new DataListener("ON_SEND"));
    m_inIn.addConnectorDataListener(ON_RECEIVED, new DataListener("ON_RECEIVED"));
    m_inIn.addConnectorDataListener(ON_RECEIVER_FULL, new DataListener("ON_RECEIVER_FULL"));
    m_inIn.addConnectorDataListener(ON_RECEIVER_TIMEOUT, new DataListener("ON_RECEIVER_TIMEOUT"));
    m_inIn.addConnectorDataListener(ON_RECEIVER_ERROR, new DataListener("ON_RECEIVER_ERROR"));

    m_inIn.addConnectorListener(ON_BUFFER_EMPTY, new ConnListener("ON_BUFFER_EMPTY"));
    m_inIn.addConnectorListener(ON_BUFFER_READ_TIMEOUT, new ConnListener("ON_BUFFER_READ_TIMEOUT"));
    m_inIn.addConnectorListener(ON_SENDER_EMPTY, new ConnListener("ON_SENDER_EMPTY"));
    m_inIn.addConnectorListener(ON_SENDER_TIMEOUT, new ConnListener("ON_SENDER_TIMEOUT"));
    m_inIn.addConnectorListener(ON_SENDER_ERROR, new ConnListener("ON_SENDER_ERROR"));
    m_inIn.addConnectorListener(ON_CONNECT, new ConnListener("ON_CONNECT"));
    m_inIn.addConnectorListener(ON_DISCONNECT, new ConnListener("ON_DISCONNECT"));

    m_outOut.addConnectorDataListener(ON_BUFFER_WRITE, new DataListener("OUT ON_BUFFER_WRITE"));
    m_outOut.addConnectorDataListener(ON_SEND, new DataListener("OUT ON_SEND"));
    m_outOut.addConnectorDataListener(ON_RECEIVED, new DataListener("OUT ON_RECEIVED"));
    m_outOut.addConnectorDataListener(ON_RECEIVER_ERROR, new DataListener("OUT ON_RECEIVER_ERROR"));
    m_outOut.addConnectorListener(ON_CONNECT, new ConnListener("OUT ON_CONNECT"));
    m_outOut.addConnectorListener(ON_DISCONNECT, new ConnListener("OUT ON_DISCONNECT"));
    return RTC::RTC_OK;
}

RTC::ReturnCode_t ConnectorListen::onExecute(RTC::UniqueId ec_id)
{
    if (m_inIn.isNew()) {
        m_inIn.read();
        m_out.data = m_in.data;
        setTimestamp(m_out);
        m_outOut.write();
    }
    return RTC::RTC_OK;
}

extern "C" {
void ConnectorListenInit(RTC::Manager* manager)
{
    coil::Properties profile(connectorlisten_spec);
    manager->registerFactory(profile, RTC::Create<ConnectorListen>, RTC::Delete<ConnectorListen>);
}
};
