// Connector listeners of ports connected through the ORB inside one
// process: which kinds each event raises, with the record and the
// connection's info.
#include "ServingOrb.h"

#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

#include "dataport/ProfileProperties.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Every event as "<port> KIND value|-", in order.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> events;
    void add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    int count(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& e : events)
            n += e == event ? 1 : 0;
        return n;
    }
};

class DataEvent : public RTC::ConnectorDataListenerT<RTC::TimedLong> {
public:
    DataEvent(Journal& journal, std::string name)
        : m_journal(journal)
        , m_name(std::move(name))
    { }
    void operator()(const RTC::ConnectorInfo& info, const RTC::TimedLong& data) override
    {
        m_journal.add(m_name + " " + std::to_string(data.data) + " " + info.name + " " +
                      info.properties["data_type"]);
    }

private:
    Journal& m_journal;
    std::string m_name;
};

class PlainEvent : public RTC::ConnectorListener {
public:
    PlainEvent(Journal& journal, std::string name)
        : m_journal(journal)
        , m_name(std::move(name))
    { }
    void operator()(const RTC::ConnectorInfo& info) override
    {
        m_journal.add(m_name + " " + info.name);
    }

private:
    Journal& m_journal;
    std::string m_name;
};

struct Pair {
    RTC::TimedLong outValue{};
    RTC::TimedLong inValue{};
    RTC::OutPort<RTC::TimedLong> out{"out", outValue};
    RTC::InPort<RTC::TimedLong> in{"in", inValue};
    RTC::ConnectorProfile profile;
    Journal journal;

    Pair()
    {
        out.activatePort(g_poa);
        in.activatePort(g_poa);
        for (RTC::ConnectorDataListenerType kind :
             {RTC::ON_BUFFER_WRITE, RTC::ON_BUFFER_FULL, RTC::ON_BUFFER_READ, RTC::ON_RECEIVED,
              RTC::ON_RECEIVER_FULL})
            in.addConnectorDataListener(
                kind,
                new DataEvent(journal,
                              std::string("in ") + RTC::ConnectorDataListener::toString(kind)));
        for (RTC::ConnectorDataListenerType kind :
             {RTC::ON_BUFFER_WRITE, RTC::ON_SEND, RTC::ON_RECEIVED, RTC::ON_RECEIVER_ERROR})
            out.addConnectorDataListener(
                kind,
                new DataEvent(journal,
                              std::string("out ") + RTC::ConnectorDataListener::toString(kind)));
        for (RTC::ConnectorListenerType kind :
             {RTC::ON_CONNECT, RTC::ON_DISCONNECT, RTC::ON_BUFFER_EMPTY}) {
            in.addConnectorListener(
                kind,
                new PlainEvent(journal,
                               std::string("in ") + RTC::ConnectorListener::toString(kind)));
            if (kind != RTC::ON_BUFFER_EMPTY)
                out.addConnectorListener(
                    kind,
                    new PlainEvent(journal,
                                   std::string("out ") + RTC::ConnectorListener::toString(kind)));
        }
    }
    void connect(const char* full_policy)
    {
        profile.name = CORBA::string_dup("pair");
        profile.connector_id = CORBA::string_dup("");
        profile.ports.length(2);
        profile.ports[0] = RTC::PortService::_duplicate(out.getPortRef());
        profile.ports[1] = RTC::PortService::_duplicate(in.getPortRef());
        RTC::dataport::setStringProperty(profile.properties, "dataport.buffer.length", "1");
        RTC::dataport::setStringProperty(profile.properties, "dataport.buffer.write.full_policy",
                                         full_policy);
        ASSERT_EQ(RTC::RTC_OK, out.getPortRef()->connect(profile));
    }
    ~Pair()
    {
        in.deactivatePort();
        out.deactivatePort();
    }
};

TEST(ConnectorListeners, WriteAndReadRaiseTheirKindsWithRecordAndInfo)
{
    Pair pair;
    pair.connect("overwrite");
    EXPECT_EQ(1, pair.journal.count("in ON_CONNECT pair"));
    EXPECT_EQ(1, pair.journal.count("out ON_CONNECT pair"));

    EXPECT_FALSE(pair.in.read()); // nothing yet
    EXPECT_EQ(1, pair.journal.count("in ON_BUFFER_EMPTY pair"));

    pair.outValue.data = 42;
    EXPECT_TRUE(pair.out.write());
    const std::string tail = " 42 pair IDL:RTC/TimedLong:1.0";
    for (const char* kind : {"out ON_BUFFER_WRITE", "out ON_SEND", "out ON_RECEIVED",
                             "in ON_BUFFER_WRITE", "in ON_RECEIVED"})
        EXPECT_EQ(1, pair.journal.count(kind + tail)) << kind;
    EXPECT_EQ(0, pair.journal.count("in ON_BUFFER_READ" + tail));
    ASSERT_TRUE(pair.in.read());
    EXPECT_EQ(1, pair.journal.count("in ON_BUFFER_READ" + tail));

    pair.out.getPortRef()->disconnect(pair.profile.connector_id);
    EXPECT_EQ(1, pair.journal.count("in ON_DISCONNECT pair"));
    EXPECT_EQ(1, pair.journal.count("out ON_DISCONNECT pair"));
}

TEST(ConnectorListeners, AFullBufferThatRefusesRaisesTheFullKinds)
{
    Pair pair;
    pair.connect("do_nothing");
    pair.outValue.data = 1;
    EXPECT_TRUE(pair.out.write());
    pair.outValue.data = 2;
    EXPECT_FALSE(pair.out.write()); // the one-record buffer is full
    EXPECT_EQ(1, pair.journal.count("in ON_BUFFER_FULL 2 pair IDL:RTC/TimedLong:1.0"));
    EXPECT_EQ(1, pair.journal.count("in ON_RECEIVER_FULL 2 pair IDL:RTC/TimedLong:1.0"));
    EXPECT_EQ(1, pair.journal.count("out ON_RECEIVER_ERROR 2 pair IDL:RTC/TimedLong:1.0"));
    EXPECT_EQ(0, pair.journal.count("in ON_RECEIVED 2 pair IDL:RTC/TimedLong:1.0"));
    pair.out.getPortRef()->disconnect(pair.profile.connector_id);
}

} // namespace
