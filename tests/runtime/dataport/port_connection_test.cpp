// InPort and OutPort objects of one process, connected through the ORB the
// way a tool connects them, plus a bare InPortCdr object standing in for a
// reader built on other middleware.
#include "ServingOrb.h"

#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

#include "dataport/ProfileProperties.h"
#include "ImageChecks.h"
#include "dataport/SharedMemorySegment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

using RTC::dataport::setStringProperty;
using RTC::dataport::stringProperties;
using RTC::dataport::stringProperty;

namespace {

// A port activated for the test's lifetime.
template <class Port, class DataType>
struct ActivePort {
    DataType value;
    Port port;
    explicit ActivePort(const char* name)
        : port(name, value)
    {
        port.activatePort(g_poa);
    }
    ~ActivePort() { port.deactivatePort(); }
};

template <class T>
using In = ActivePort<RTC::InPort<T>, T>;
template <class T>
using Out = ActivePort<RTC::OutPort<T>, T>;

RTC::ConnectorProfile profileFor(std::vector<RTC::PortBase*> ports,
                                 std::vector<std::pair<std::string, std::string>> properties = {})
{
    RTC::ConnectorProfile profile;
    profile.name = CORBA::string_dup("test");
    profile.connector_id = CORBA::string_dup("");
    profile.ports.length(ports.size());
    for (CORBA::ULong i = 0; i < ports.size(); ++i)
        profile.ports[i] = RTC::PortService::_duplicate(ports[i]->getPortRef());
    for (const auto& property : properties)
        setStringProperty(profile.properties, property.first, property.second);
    return profile;
}

// Connects through the first port's reference; returns the connector id.
std::string connect(RTC::ConnectorProfile profile, RTC::ReturnCode_t expected = RTC::RTC_OK)
{
    RTC::PortService_var first = RTC::PortService::_duplicate(profile.ports[0]);
    EXPECT_EQ(expected, first->connect(profile));
    return std::string(profile.connector_id);
}

CORBA::ULong connectorCount(RTC::PortBase& port)
{
    RTC::ConnectorProfileList_var list = port.get_connector_profiles();
    return list->length();
}

bool sameImage(const RTC::CameraImage& a, const RTC::CameraImage& b)
{
    // An empty sequence may have no buffer, and memcmp must not see null.
    return a.width == b.width && a.height == b.height && a.pixels.length() == b.pixels.length() &&
        (a.pixels.length() == 0 ||
         memcmp(a.pixels.get_buffer(), b.pixels.get_buffer(), a.pixels.length()) == 0);
}

// A reader of other middleware: keeps the bytes it was given.
class RecordingInPortCdr : public POA_OpenRTM::InPortCdr {
public:
    OpenRTM::PortStatus put(const OpenRTM::CdrData& data) override
    {
        received.emplace_back(data.get_buffer(), data.get_buffer() + data.length());
        return OpenRTM::PORT_OK;
    }
    std::vector<std::vector<unsigned char>> received;
};

struct ForeignReader {
    RecordingInPortCdr servant;
    PortableServer::ObjectId_var id;
    OpenRTM::InPortCdr_var ref;
    bool active = true;
    ForeignReader()
    {
        id = g_poa->activate_object(&servant);
        CORBA::Object_var object = g_poa->id_to_reference(id);
        ref = OpenRTM::InPortCdr::_narrow(object);
    }
    void vanish()
    {
        if (active)
            g_poa->deactivate_object(id);
        active = false;
    }
    ~ForeignReader() { vanish(); }
    std::string ior() { return CORBA::String_var(g_orb->object_to_string(ref)).in(); }
};

} // namespace

TEST(DataPortConnection, PortProfilesCarryTheMiddlewareProperties)
{
    In<RTC::CameraImage> in("in");
    Out<RTC::MultiCameraImages> out("out");
    struct Case {
        RTC::PortBase* port;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {&in.port, "port.port_type", "DataInPort"},
        {&in.port, "dataport.data_type", "IDL:RTC/CameraImage:1.0"},
        {&in.port, "dataport.interface_type", "corba_cdr,shared_memory"},
        {&in.port, "dataport.dataflow_type", "push"},
        {&out.port, "port.port_type", "DataOutPort"},
        {&out.port, "dataport.data_type", "IDL:RTC/MultiCameraImages:1.0"},
        {&out.port, "dataport.interface_type", "corba_cdr,shared_memory"},
        {&out.port, "dataport.dataflow_type", "push"},
        {&out.port, "dataport.subscription_type", "flush,new,periodic"},
    };
    for (const Case& c : cases) {
        RTC::PortProfile_var profile = c.port->get_port_profile();
        EXPECT_EQ(c.value, stringProperty(profile->properties, c.key)) << c.key;
    }
}

TEST(DataPortConnection, OneWriteReachesEveryConnectedInPortBitExact)
{
    Out<RTC::MultiCameraImages> out("out");
    In<RTC::MultiCameraImages> first("first");
    In<RTC::MultiCameraImages> second("second");
    // Once connected through the OutPort, once through the InPort.
    std::string id1 = connect(profileFor({&out.port, &first.port}));
    std::string id2 = connect(profileFor({&second.port, &out.port}));
    EXPECT_NE(id1, id2);
    EXPECT_EQ(2u, out.port.connectionCount());
    EXPECT_EQ(2u, connectorCount(out.port));
    EXPECT_EQ(1u, connectorCount(first.port));

    out.value.images.length(8);
    for (CORBA::ULong slot = 0; slot < 8; ++slot)
        out.value.images[slot] = slot == 5 ? patternImage(0, 0, 0) : patternImage(32, 24, slot);
    EXPECT_TRUE(out.port.write());

    for (In<RTC::MultiCameraImages>* reader : {&first, &second}) {
        ASSERT_TRUE(reader->port.isNew());
        ASSERT_TRUE(reader->port.read());
        ASSERT_EQ(8u, reader->value.images.length());
        for (CORBA::ULong slot = 0; slot < 8; ++slot)
            EXPECT_TRUE(sameImage(out.value.images[slot], reader->value.images[slot])) << slot;
        EXPECT_FALSE(reader->port.isNew());
    }
}

TEST(DataPortConnection, BufferKeepsTheEightNewestAndReadOnEmptyKeepsTheRecord)
{
    Out<RTC::TimedLong> out("out");
    In<RTC::TimedLong> in("in");
    connect(profileFor({&out.port, &in.port}));
    for (CORBA::Long i = 0; i < 11; ++i) {
        out.value.data = i;
        EXPECT_TRUE(out.port.write());
    }
    EXPECT_EQ(8u, in.port.waiting());
    for (CORBA::Long expected = 3; expected < 11; ++expected) {
        EXPECT_TRUE(in.port.isNew());
        ASSERT_TRUE(in.port.read());
        EXPECT_EQ(expected, in.value.data);
    }
    EXPECT_FALSE(in.port.isNew());
    EXPECT_FALSE(in.port.read());
    EXPECT_EQ(10, in.value.data);
}

TEST(DataPortConnection, MismatchedTypesAndTransportsAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> properties;
        bool image_to_multi;
    };
    const Case cases[] = {
        {"different record types", {}, true},
        {"data type of neither", {{"dataport.data_type", "IDL:RTC/TimedLong:1.0"}}, false},
        {"pull dataflow", {{"dataport.dataflow_type", "pull"}}, false},
        {"other interface", {{"dataport.interface_type", "direct"}}, false},
    };
    for (const Case& c : cases) {
        Out<RTC::CameraImage> out("out");
        In<RTC::CameraImage> same("same");
        In<RTC::MultiCameraImages> other("other");
        RTC::PortBase* reader =
            c.image_to_multi ? static_cast<RTC::PortBase*>(&other.port) : &same.port;
        for (bool through_outport : {true, false}) {
            std::vector<RTC::PortBase*> ports = through_outport
                ? std::vector<RTC::PortBase*>{&out.port, reader}
                : std::vector<RTC::PortBase*>{reader, &out.port};
            RTC::ConnectorProfile profile = profileFor(ports, c.properties);
            RTC::PortService_var first = RTC::PortService::_duplicate(profile.ports[0]);
            EXPECT_NE(RTC::RTC_OK, first->connect(profile)) << c.what;
        }
        EXPECT_EQ(0u, out.port.connectionCount()) << c.what;
        EXPECT_EQ(0u, connectorCount(out.port)) << c.what;
        EXPECT_EQ(0u, connectorCount(*reader)) << c.what;
    }
}

TEST(DataPortConnection, DisconnectStopsDeliveryAndRetiresTheInPortObject)
{
    Out<RTC::TimedLong> out("out");
    In<RTC::TimedLong> in("in");
    RTC::ConnectorProfile profile = profileFor({&out.port, &in.port});
    RTC::PortService_var first = RTC::PortService::_duplicate(profile.ports[0]);
    ASSERT_EQ(RTC::RTC_OK, first->connect(profile));
    std::string ior = stringProperty(profile.properties, "dataport.corba_cdr.inport_ior");
    ASSERT_FALSE(ior.empty());

    EXPECT_EQ(RTC::RTC_OK, in.port.disconnect(profile.connector_id));
    EXPECT_EQ(0u, out.port.connectionCount());
    EXPECT_EQ(0u, connectorCount(in.port));
    out.value.data = 1;
    out.port.write();
    EXPECT_FALSE(in.port.isNew());

    // A writer that missed the disconnect finds the object gone.
    CORBA::Object_var object = g_orb->string_to_object(ior.c_str());
    OpenRTM::InPortCdr_var stale = OpenRTM::InPortCdr::_narrow(object);
    OpenRTM::CdrData nothing;
    EXPECT_THROW(stale->put(nothing), CORBA::OBJECT_NOT_EXIST);
}

TEST(DataPortConnection, TheInPortObjectIsOfferedAsStringAndAsTypedReference)
{
    Out<RTC::TimedLong> out("out");
    In<RTC::TimedLong> in("in");
    RTC::ConnectorProfile profile = profileFor({&in.port, &out.port});
    RTC::PortService_var first = RTC::PortService::_duplicate(profile.ports[0]);
    ASSERT_EQ(RTC::RTC_OK, first->connect(profile));
    EXPECT_EQ("little,big", stringProperty(profile.properties, "dataport.serializer.cdr.endian"));

    CORBA::Object_var from_ior = g_orb->string_to_object(
        stringProperty(profile.properties, "dataport.corba_cdr.inport_ior").c_str());
    OpenRTM::InPortCdr_ptr from_ref = OpenRTM::InPortCdr::_nil();
    for (CORBA::ULong i = 0; i < profile.properties.length(); ++i) {
        if (std::string("dataport.corba_cdr.inport_ref") == profile.properties[i].name.in()) {
            ASSERT_TRUE(profile.properties[i].value >>= from_ref); // the any keeps ownership
        }
    }
    ASSERT_FALSE(CORBA::is_nil(from_ref));
    EXPECT_TRUE(from_ref->_is_equivalent(from_ior));

    // A writer given only the reference delivers as well.
    ForeignReader reader;
    CORBA::Any reference;
    reference <<= reader.ref.in();
    RTC::ConnectorProfile by_ref = profileFor({&out.port});
    RTC::dataport::setAnyProperty(by_ref.properties, "dataport.corba_cdr.inport_ref", reference);
    connect(by_ref);
    EXPECT_TRUE(out.port.write());
    EXPECT_EQ(1u, reader.servant.received.size());
    EXPECT_TRUE(in.port.isNew());
}

TEST(DataPortConnection, PayloadIsPlainCdrInTheNegotiatedByteOrder)
{
    struct Case {
        const char* offer;
        bool little;
    };
    const Case cases[] = {
        {nullptr, true}, {"little,big", true}, {"big", false}, {"big,little", false}};
    for (const Case& c : cases) {
        Out<RTC::TimedLong> out("out");
        ForeignReader reader;
        std::vector<std::pair<std::string, std::string>> properties = {
            {"dataport.interface_type", "corba_cdr"},
            {"dataport.dataflow_type", "push"},
            {"dataport.subscription_type", "flush"},
            {"dataport.corba_cdr.inport_ior", reader.ior()}};
        if (c.offer)
            properties.push_back({"dataport.serializer.cdr.endian", c.offer});
        connect(profileFor({&out.port}, properties));

        out.value.tm.sec = 1;
        out.value.tm.nsec = 2;
        out.value.data = 0x01020304;
        EXPECT_TRUE(out.port.write());
        ASSERT_EQ(1u, reader.servant.received.size());
        std::vector<unsigned char> little = {1, 0, 0, 0, 2, 0, 0, 0, 4, 3, 2, 1};
        std::vector<unsigned char> big = {0, 0, 0, 1, 0, 0, 0, 2, 1, 2, 3, 4};
        EXPECT_EQ(c.little ? little : big, reader.servant.received[0])
            << (c.offer ? c.offer : "none");
    }
}

TEST(DataPortConnection, AGoneReaderIsDroppedAndTheOthersKeepReceiving)
{
    Out<RTC::TimedLong> out("out");
    ForeignReader gone;
    In<RTC::TimedLong> in("in");
    connect(profileFor({&out.port}, {{"dataport.corba_cdr.inport_ior", gone.ior()}}));
    connect(profileFor({&out.port, &in.port}));
    ASSERT_EQ(2u, out.port.connectionCount());

    gone.vanish();
    for (CORBA::Long i = 0; i < 3; ++i) {
        out.value.data = i;
        EXPECT_EQ(i != 0, out.port.write()) << i; // only the first write meets the gone reader
    }
    EXPECT_EQ(1u, out.port.connectionCount());
    // The connection's own thread takes it out of the profile.
    for (int i = 0; i < 100 && connectorCount(out.port) != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(1u, connectorCount(out.port));
    EXPECT_EQ(3u, in.port.waiting());
}

TEST(DataPortConnection, RecordsThatDoNotDecodeAreRefusedWithAStatus)
{
    Out<RTC::CameraImage> out("out");
    In<RTC::CameraImage> in("in");
    RTC::ConnectorProfile profile = profileFor({&out.port, &in.port});
    RTC::PortService_var first = RTC::PortService::_duplicate(profile.ports[0]);
    ASSERT_EQ(RTC::RTC_OK, first->connect(profile));
    CORBA::Object_var object = g_orb->string_to_object(
        stringProperty(profile.properties, "dataport.corba_cdr.inport_ior").c_str());
    OpenRTM::InPortCdr_var inport = OpenRTM::InPortCdr::_narrow(object);

    OpenRTM::CdrData garbage;
    garbage.length(40);
    for (CORBA::ULong i = 0; i < garbage.length(); ++i)
        garbage[i] = 0xff;
    EXPECT_EQ(OpenRTM::PORT_ERROR, inport->put(garbage));
    EXPECT_EQ(OpenRTM::PORT_ERROR, inport->put(OpenRTM::CdrData()));
    EXPECT_FALSE(in.port.isNew());

    out.value = patternImage(3, 2, 5);
    EXPECT_TRUE(out.port.write());
    ASSERT_TRUE(in.port.read());
    EXPECT_TRUE(sameImage(out.value, in.value));
}

TEST(DataPortConnection, TheSamePortsConnectOnceUnlessADuplicateIsAllowed)
{
    Out<RTC::TimedLong> out("out");
    In<RTC::TimedLong> in("in");
    connect(profileFor({&out.port, &in.port}));
    // Either order and other properties make no difference; the port refuses.
    connect(profileFor({&in.port, &out.port}), RTC::BAD_PARAMETER);
    connect(profileFor({&out.port, &in.port}, {{"dataport.subscription_type", "new"}}),
            RTC::BAD_PARAMETER);
    EXPECT_EQ(1u, connectorCount(out.port));
    connect(profileFor({&out.port, &in.port}, {{"dataport.allow_dup_connection", "YES"}}));
    EXPECT_EQ(2u, connectorCount(out.port));
    EXPECT_EQ(2u, connectorCount(in.port));

    Out<RTC::TimedLong> open("open");
    open.port.addProperty("dataport.allow_dup_connection", "YES");
    connect(profileFor({&open.port, &in.port}));
    connect(profileFor({&open.port, &in.port}));
    EXPECT_EQ(2u, connectorCount(open.port));
}

TEST(DataPortConnection, NewAndPeriodicDeliverFromTheConnectionsThreadAndABlockedReadWaits)
{
    for (const char* subscription : {"new", "periodic"}) {
        Out<RTC::TimedLong> out("out");
        In<RTC::TimedLong> in("in");
        connect(profileFor({&out.port, &in.port},
                           {{"dataport.subscription_type", subscription},
                            {"dataport.publisher.push_rate", "50"},
                            {"dataport.inport.buffer.read.empty_policy", "block"},
                            {"dataport.inport.buffer.read.timeout", "5"}}));
        out.value.data = 42;
        EXPECT_TRUE(out.port.write());
        // read() waits for the record the connection's thread sends.
        ASSERT_TRUE(in.port.read()) << subscription;
        EXPECT_EQ(42, in.value.data);
    }
}

namespace {

std::string connectorStatus(RTC::PortBase& port, const char* key)
{
    RTC::ConnectorProfileList_var list = port.get_connector_profiles();
    return list->length() == 1 ? stringProperty(list[0].properties, key) : "";
}

// The shared-memory segment names of this process that /dev/shm lists.
std::size_t ourSegmentsInDevShm()
{
    const std::string prefix = "rtm-shm-" + std::to_string(getpid()) + "-";
    std::size_t count = 0;
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* entry = readdir(dir))
            count += std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0;
        closedir(dir);
    }
    return count;
}

} // namespace

TEST(DataPortConnection, SharedMemoryCarriesEachRecordBitExactAndCountsIt)
{
    // The records lie in the segment in the negotiated byte order; under
    // "new" the connection's thread copies them in.
    struct Case {
        const char* endian;
        const char* subscription;
    };
    const Case cases[] = {{"little,big", "flush"}, {"big", "flush"}, {"little,big", "new"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.endian) + " " + c.subscription);
        Out<RTC::MultiCameraImages> out("out");
        In<RTC::MultiCameraImages> in("in");
        RTC::ConnectorProfile profile =
            profileFor({&in.port, &out.port},
                       {{"dataport.interface_type", "shared_memory"},
                        {"dataport.serializer.cdr.endian", c.endian},
                        {"dataport.subscription_type", c.subscription},
                        {"dataport.inport.buffer.read.empty_policy", "block"},
                        {"dataport.inport.buffer.read.timeout", "5"}});
        RTC::PortService_var first = RTC::PortService::_duplicate(profile.ports[0]);
        ASSERT_EQ(RTC::RTC_OK, first->connect(profile));
        EXPECT_FALSE(stringProperty(profile.properties, "dataport.shared_memory.address").empty());
        EXPECT_EQ(0u, ourSegmentsInDevShm()); // the writer holds it: the name is gone

        // Three times as many records as the segment has slots: each one's
        // pixels are lent from its slot, which comes back once the next read
        // returns the record's storage to the port.
        const unsigned records = 3 * RTC::dataport::SharedMemorySegment::kSlotCount;
        for (unsigned n = 0; n < records; ++n) {
            out.value.images.length(8);
            for (CORBA::ULong slot = 0; slot < 8; ++slot)
                out.value.images[slot] = slot == 3
                    ? patternImage(0, 0, 0)
                    : patternImage(320, 240, static_cast<unsigned char>(n * 8 + slot));
            out.value.tm.sec = n;
            ASSERT_TRUE(out.port.write()) << n;
            ASSERT_TRUE(in.port.read()) << n;
            EXPECT_EQ(n, in.value.tm.sec);
            ASSERT_EQ(8u, in.value.images.length());
            for (CORBA::ULong slot = 0; slot < 8; ++slot)
                expectSameImage(out.value.images[slot], in.value.images[slot]);
            EXPECT_FALSE(in.value.images[0].pixels.release()) << n << ": the record went whole";
        }
        EXPECT_EQ(std::to_string(records), connectorStatus(out.port, "status.sent"));
        EXPECT_EQ(std::to_string(records), connectorStatus(in.port, "status.received"));
        EXPECT_EQ("0", connectorStatus(out.port, "status.whole"));

        EXPECT_EQ(RTC::RTC_OK, out.port.disconnect(profile.connector_id));
        EXPECT_EQ(0u, ourSegmentsInDevShm());
    }
}

TEST(DataPortConnection, SharedMemoryIsRefusedWithoutASegmentOfOursToOpen)
{
    In<RTC::TimedLong> in("in");
    // A reader whose segment another writer took (its name is gone then).
    std::string taken_address;
    {
        Out<RTC::TimedLong> first("first");
        RTC::ConnectorProfile profile =
            profileFor({&in.port, &first.port}, {{"dataport.interface_type", "shared_memory"}});
        RTC::PortService_var port = RTC::PortService::_duplicate(profile.ports[0]);
        ASSERT_EQ(RTC::RTC_OK, port->connect(profile));
        taken_address = stringProperty(profile.properties, "dataport.shared_memory.address");
    }
    ForeignReader reader;
    ASSERT_FALSE(taken_address.empty());
    const char* addresses[] = {
        nullptr, "", "/etc", "../x", taken_address.c_str(), "/rtm-shm-1-0-0000000000000000"};
    for (const char* address : addresses) {
        Out<RTC::TimedLong> out("out");
        std::vector<std::pair<std::string, std::string>> properties = {
            {"dataport.interface_type", "shared_memory"},
            {"dataport.corba_cdr.inport_ior", reader.ior()}};
        if (address)
            properties.push_back({"dataport.shared_memory.address", address});
        connect(profileFor({&out.port}, properties), RTC::BAD_PARAMETER);
        EXPECT_EQ(0u, out.port.connectionCount()) << (address ? address : "no address");
        EXPECT_EQ(0u, connectorCount(out.port));
    }

    // A writer refused after the reader made its segment leaves none behind:
    // here the second writer of one connector finds the name taken.
    Out<RTC::TimedLong> out("out");
    Out<RTC::TimedLong> second("second");
    RTC::ConnectorProfile profile = profileFor({&out.port, &in.port, &second.port},
                                               {{"dataport.interface_type", "shared_memory"}});
    RTC::PortService_var first = RTC::PortService::_duplicate(profile.ports[0]);
    EXPECT_NE(RTC::RTC_OK, first->connect(profile));
    EXPECT_EQ(0u, out.port.connectionCount());
    EXPECT_EQ(0u, connectorCount(in.port));
    EXPECT_EQ(0u, ourSegmentsInDevShm());
}
