// Connector listeners of data ports, as the middleware's ports call them:
// ConnectorDataListener(T) with the record at each data event of a
// connection, ConnectorListener at the other events (connect, disconnect,
// nothing to read). Both get the ConnectorInfo of the connection.
//
// Where this runtime raises each kind (the others are accepted and never
// raised; adding one logs a line saying so):
//   OutPort: ON_BUFFER_WRITE and ON_SEND as write() hands a record to a
//     connection, ON_RECEIVED when the reader took it, ON_RECEIVER_ERROR when
//     it did not (flush connections; under new and periodic the record is
//     sent later on the connection's thread, ON_BUFFER_WRITE only);
//     ON_CONNECT, ON_DISCONNECT.
//   InPort: ON_BUFFER_WRITE and ON_RECEIVED when a writer's record was
//     queued, ON_BUFFER_FULL and ON_RECEIVER_FULL when a full buffer refused
//     it, ON_BUFFER_WRITE_TIMEOUT and ON_RECEIVER_TIMEOUT when a blocked put
//     gave up, all on the receiving thread; ON_BUFFER_READ in read() with
//     the record read; ON_BUFFER_EMPTY when read() finds nothing;
//     ON_CONNECT, ON_DISCONNECT.
#ifndef RTM_CONNECTORLISTENER_H
#define RTM_CONNECTORLISTENER_H

#include <coil/Properties.h>
#include <coil/stringutil.h>

#include <omniORB4/CORBA.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace RTC {

// One connection of a data port: its name, id, the ports it joins (their
// stringified references) and its properties below "dataport."
// ("data_type", "subscription_type", "serializer.cdr.endian", ...).
class ConnectorInfo {
public:
    ConnectorInfo(const char* name_, const char* id_, coil::vstring ports_,
                  coil::Properties properties_)
        : name(name_)
        , id(id_)
        , ports(ports_)
        , properties(properties_)
    { }
    ConnectorInfo() { }

    std::string name;
    std::string id;
    coil::vstring ports;
    coil::Properties properties;
};

enum ConnectorDataListenerType {
    ON_BUFFER_WRITE = 0,
    ON_BUFFER_FULL,
    ON_BUFFER_WRITE_TIMEOUT,
    ON_BUFFER_OVERWRITE,
    ON_BUFFER_READ,
    ON_SEND,
    ON_RECEIVED,
    ON_RECEIVER_FULL,
    ON_RECEIVER_TIMEOUT,
    ON_RECEIVER_ERROR,
    CONNECTOR_DATA_LISTENER_NUM
};

enum ConnectorListenerType {
    ON_BUFFER_EMPTY = 0,
    ON_BUFFER_READ_TIMEOUT,
    ON_SENDER_EMPTY,
    ON_SENDER_TIMEOUT,
    ON_SENDER_ERROR,
    ON_CONNECT,
    ON_DISCONNECT,
    CONNECTOR_LISTENER_NUM
};

// Called with the record's CDR in this host's byte order.
class ConnectorDataListener {
public:
    virtual ~ConnectorDataListener() { }
    virtual void operator()(const ConnectorInfo& info, const cdrMemoryStream& data) = 0;
    static const char* toString(ConnectorDataListenerType type);
};

// Called with the record decoded as a DataType.
template <class DataType>
class ConnectorDataListenerT : public ConnectorDataListener {
public:
    virtual ~ConnectorDataListenerT() { }
    virtual void operator()(const ConnectorInfo& info, const cdrMemoryStream& cdrdata)
    {
        DataType data;
        cdrMemoryStream cdr(cdrdata.bufPtr(), cdrdata.bufSize());
        try {
            data <<= cdr;
        } catch (const CORBA::SystemException&) {
            return; // not a record of this type: nothing to report
        }
        this->operator()(info, data);
    }
    virtual void operator()(const ConnectorInfo& info, const DataType& data) = 0;
};

class ConnectorListener {
public:
    virtual ~ConnectorListener() { }
    virtual void operator()(const ConnectorInfo& info) = 0;
    static const char* toString(ConnectorListenerType type);
};

// The listeners of one port, by kind. A listener added with autoclean is
// deleted with the port (or when removed).
class ConnectorListeners {
public:
    ConnectorListeners() { }
    ~ConnectorListeners();
    ConnectorListeners(const ConnectorListeners&) = delete;
    ConnectorListeners& operator=(const ConnectorListeners&) = delete;

    void add(ConnectorDataListenerType type, ConnectorDataListener* listener, bool autoclean);
    void remove(ConnectorDataListenerType type, ConnectorDataListener* listener);
    void add(ConnectorListenerType type, ConnectorListener* listener, bool autoclean);
    void remove(ConnectorListenerType type, ConnectorListener* listener);

    // The connections of the port, for the info listeners get: kept from
    // connect (ON_CONNECT raised) to disconnect (ON_DISCONNECT raised).
    void connected(const ConnectorInfo& info);
    void disconnected(const std::string& connector_id);
    // The info of a connection; only the id when it is not known. For ""
    // (a record not traced to a connection) the newest connection's.
    ConnectorInfo infoOf(const std::string& connector_id) const;

    bool hasAny() const;
    bool has(ConnectorDataListenerType type) const;
    void notify(ConnectorDataListenerType type, const ConnectorInfo& info,
                const cdrMemoryStream& data);
    void notify(ConnectorListenerType type, const ConnectorInfo& info);

private:
    void disconnectedQuietly(const std::string& connector_id);

    mutable std::recursive_mutex m_mutex;
    std::vector<std::pair<ConnectorDataListener*, bool>> m_data[CONNECTOR_DATA_LISTENER_NUM];
    std::vector<std::pair<ConnectorListener*, bool>> m_plain[CONNECTOR_LISTENER_NUM];
    std::vector<ConnectorInfo> m_connections;
    bool m_any = false;
};

} // namespace RTC

#endif // RTM_CONNECTORLISTENER_H
