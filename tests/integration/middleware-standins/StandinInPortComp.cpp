// A stand-in for a reader of the middleware's 2.x release: its InPort keeps
// one buffer per connection, and destroys the buffer with the connection.
// Records are read only by the execution context, one cycle after the cycle
// that first sees them, so a writer that disconnects right after its last
// put always loses that record, as against the middleware's slower cycles.
// It takes RTC::CameraImage records and says how many it has read.
#include "StandinHost.h"

#include <rtm/DataFlowComponentBase.h>
#include <rtm/Manager.h>
#include <rtm/PortBase.h>

#include "DataPort.hh"

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The middleware's default buffer length; the oldest record goes when full.
constexpr std::size_t kBufferLength = 8;

// One connection's buffer and the object writers put into.
class ConnectorBuffer : public virtual POA_OpenRTM::InPortCdr {
public:
    OpenRTM::PortStatus put(const OpenRTM::CdrData& data) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_arrived.size() + m_seen.size() >= kBufferLength) {
            if (!m_seen.empty())
                m_seen.pop_front();
            else
                m_arrived.pop_front();
        }
        m_arrived.push_back(data.length());
        return OpenRTM::PORT_OK;
    }

    // One execution-context cycle: reads what the previous cycle saw, and
    // sees what arrived since. Returns the number of records read.
    std::size_t cycle()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t read = m_seen.size();
        m_seen.swap(m_arrived);
        m_arrived.clear();
        return read;
    }

private:
    std::mutex m_mutex;
    std::deque<std::size_t> m_arrived; // record sizes
    std::deque<std::size_t> m_seen;
};

class BufferPerConnectorInPort : public RTC::PortBase {
public:
    explicit BufferPerConnectorInPort(const char* name)
        : RTC::PortBase(name)
    {
        addProperty("port.port_type", "DataInPort");
        addProperty("dataport.data_type", "IDL:RTC/CameraImage:1.0");
        addProperty("dataport.interface_type", "corba_cdr");
        addProperty("dataport.dataflow_type", "push");
        addProperty("dataport.subscription_type", "flush,new,periodic");
    }

    std::size_t cycle()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t read = 0;
        for (auto& connection : m_connections)
            read += connection.second.servant->cycle();
        return read;
    }

    void releaseAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_connections.empty())
            release(m_connections.begin()->first);
    }

protected:
    RTC::ReturnCode_t publishInterfaces(RTC::ConnectorProfile& profile) override
    {
        PortableServer::POA_var poa = RTC::Manager::instance().getPOA();
        Connection connection;
        connection.servant = new ConnectorBuffer;
        connection.id = poa->activate_object(connection.servant);
        CORBA::Object_var ref = poa->id_to_reference(connection.id);
        CORBA::String_var ior = RTC::Manager::instance().getORB()->object_to_string(ref);
        standin::setString(profile.properties, "dataport.corba_cdr.inport_ior", ior.in());
        CORBA::ULong at = profile.properties.length();
        profile.properties.length(at + 1);
        profile.properties[at].name = "dataport.corba_cdr.inport_ref";
        profile.properties[at].value <<= ref.in();
        // Its 2.x release answers little-endian whatever it was offered.
        standin::setString(profile.properties, "dataport.serializer.cdr.endian", "little");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections[profile.connector_id.in()] = connection;
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t subscribeInterfaces(const RTC::ConnectorProfile&) override
    {
        return RTC::RTC_OK;
    }
    void unsubscribeInterfaces(const RTC::ConnectorProfile& profile) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        release(profile.connector_id.in());
        standin::say("connector destroyed with its buffer");
    }

private:
    struct Connection {
        ConnectorBuffer* servant = nullptr;
        PortableServer::ObjectId_var id;
    };

    void release(const std::string& connector_id)
    {
        auto found = m_connections.find(connector_id);
        if (found == m_connections.end())
            return;
        try {
            RTC::Manager::instance().getPOA()->deactivate_object(found->second.id);
        } catch (const CORBA::Exception&) { }
        // The POA keeps its own reference until a put in progress returns.
        found->second.servant->_remove_ref();
        m_connections.erase(found);
    }

    std::mutex m_mutex;
    std::map<std::string, Connection> m_connections;
};

class StandinInPort : public RTC::DataFlowComponentBase {
public:
    explicit StandinInPort(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_imageIn("imageIn")
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        addPort(m_imageIn);
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onExecute(RTC::UniqueId) override
    {
        std::size_t read = m_imageIn.cycle();
        if (read > 0) {
            m_read += read;
            standin::say("read " + std::to_string(m_read) + " records");
        }
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onFinalize() override
    {
        m_imageIn.releaseAll();
        return RTC::RTC_OK;
    }

private:
    BufferPerConnectorInPort m_imageIn;
    std::size_t m_read = 0;
};

} // namespace

int main(int argc, char** argv)
{
    return standin::run<StandinInPort>(argc, argv, "StandinInPort");
}
