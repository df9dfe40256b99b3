// The connection sequence of PortBase between two service ports of one
// process: connect on one port reaches both, the providers' references are
// published in both forms, disconnect from either side removes the connection on both.
#include <rtm/CorbaPort.h>
#include <rtm/Manager.h>

#include <gtest/gtest.h>

namespace {

class PortConnection : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static char program[] = "port_test";
        static char o1[] = "-o", naming[] = "naming.enable:NO", o2[] = "-o",
                    endpoint[] = "corba.endpoints:127.0.0.1:";
        char* argv[] = {program, o1, naming, o2, endpoint, nullptr};
        RTC::Manager* manager = RTC::Manager::init(5, argv);
        manager->activateManager();
    }

    void SetUp() override
    {
        PortableServer::POA_var poa = RTC::Manager::instance().getPOA();
        ASSERT_TRUE(a.activatePort(poa));
        ASSERT_TRUE(b.activatePort(poa));
        ASSERT_TRUE(a.registerProvider("svc", "RTC::PortService", provider));
    }
    void TearDown() override
    {
        a.deactivatePort();
        b.deactivatePort();
        a.deactivateProviders();
    }

    RTC::ConnectorProfile profileFor(std::initializer_list<RTC::PortBase*> ports)
    {
        RTC::ConnectorProfile profile;
        profile.name = "test";
        profile.connector_id = "";
        profile.ports.length(static_cast<CORBA::ULong>(ports.size()));
        CORBA::ULong i = 0;
        for (RTC::PortBase* port : ports)
            profile.ports[i++] = RTC::PortService::_duplicate(port->getPortRef());
        return profile;
    }

    static std::string propertyOf(const RTC::NVList& list, const std::string& key)
    {
        for (CORBA::ULong i = 0; i < list.length(); ++i) {
            const char* text = nullptr;
            if (key == list[i].name.in() && (list[i].value >>= text))
                return text;
        }
        return "";
    }

    RTC::CorbaPort a{"A"};
    RTC::CorbaPort b{"B"};
    RTC::CorbaPort provider{"provided servant"};
};

TEST_F(PortConnection, ConnectReachesEveryPortAndDisconnectEitherSideRemovesIt)
{
    a.setName("Comp0.A"); // as a component names its ports
    RTC::ConnectorProfile profile = profileFor({&a, &b});
    ASSERT_EQ(a.connect(profile), RTC::RTC_OK);
    std::string id = profile.connector_id.in();
    EXPECT_EQ(id.size(), 36u); // assigned by connect
    EXPECT_EQ(propertyOf(profile.properties, "port.RTC::PortService.svc").compare(0, 4, "IOR:"), 0);
    // Both forms the middleware's releases look up.
    EXPECT_EQ(propertyOf(profile.properties, "Comp0.port.A.provided.RTC::PortService.svc"),
              propertyOf(profile.properties, "port.RTC::PortService.svc"));

    for (RTC::CorbaPort* port : {&a, &b}) {
        RTC::ConnectorProfileList_var list = port->get_connector_profiles();
        ASSERT_EQ(list->length(), 1u) << port->getName();
        EXPECT_EQ(id, list[0].connector_id.in());
        EXPECT_EQ(list[0].ports.length(), 2u);
    }
    // The reference is also in the port profile, for clients that never connect.
    RTC::PortProfile_var port_profile = a.get_port_profile();
    EXPECT_EQ(propertyOf(port_profile->properties, "port.RTC::PortService.svc"),
              propertyOf(profile.properties, "port.RTC::PortService.svc"));
    ASSERT_EQ(port_profile->interfaces.length(), 1u);
    EXPECT_EQ(port_profile->interfaces[0].polarity, RTC::PROVIDED);

    ASSERT_EQ(b.disconnect(id.c_str()), RTC::RTC_OK);
    EXPECT_EQ(RTC::ConnectorProfileList_var(a.get_connector_profiles())->length(), 0u);
    EXPECT_EQ(RTC::ConnectorProfileList_var(b.get_connector_profiles())->length(), 0u);
}

TEST_F(PortConnection, KeepsAGivenIdAndDisconnectsAll)
{
    RTC::ConnectorProfile first = profileFor({&b, &a});
    first.connector_id = "fixed-id";
    ASSERT_EQ(a.connect(first), RTC::RTC_OK);
    EXPECT_STREQ(first.connector_id, "fixed-id");
    RTC::ConnectorProfile second = profileFor({&a, &b});
    ASSERT_EQ(b.connect(second), RTC::RTC_OK);
    EXPECT_EQ(RTC::ConnectorProfileList_var(b.get_connector_profiles())->length(), 2u);
    RTC::ConnectorProfile_var found = a.get_connector_profile("fixed-id");
    EXPECT_STREQ(found->name, "test");

    ASSERT_EQ(a.disconnect_all(), RTC::RTC_OK);
    EXPECT_EQ(RTC::ConnectorProfileList_var(a.get_connector_profiles())->length(), 0u);
    EXPECT_EQ(RTC::ConnectorProfileList_var(b.get_connector_profiles())->length(), 0u);
}

TEST_F(PortConnection, BadRequests)
{
    RTC::ConnectorProfile empty = profileFor({});
    EXPECT_EQ(a.connect(empty), RTC::BAD_PARAMETER);
    EXPECT_EQ(a.disconnect("no-such-id"), RTC::BAD_PARAMETER);
    EXPECT_EQ(a.notify_disconnect("no-such-id"), RTC::BAD_PARAMETER);
    RTC::ConnectorProfile_var unknown = a.get_connector_profile("no-such-id");
    EXPECT_STREQ(unknown->connector_id, "");
    EXPECT_FALSE(a.registerProvider("svc", "RTC::PortService", provider)); // instance name taken
}

TEST_F(PortConnection, AddPropertyReplacesAnExistingKey)
{
    a.addProperty("dataport.data_type", "IDL:RTC/CameraImage:1.0");
    a.addProperty("dataport.data_type", "IDL:RTC/MultiCameraImages:1.0");
    RTC::PortProfile_var profile = a.get_port_profile();
    int entries = 0;
    for (CORBA::ULong i = 0; i < profile->properties.length(); ++i)
        if (std::string(profile->properties[i].name.in()) == "dataport.data_type")
            ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(propertyOf(profile->properties, "dataport.data_type"),
              "IDL:RTC/MultiCameraImages:1.0");
}

// A port whose subscription can be made to fail, and which can forget a
// connection on its own, as a writer does whose reader stopped answering.
class ScriptedPort : public RTC::PortBase {
public:
    explicit ScriptedPort(const char* name)
        : RTC::PortBase(name)
    { }
    void forget(const std::string& connector_id) { eraseConnector(connector_id); }
    bool failSubscription = false;

protected:
    RTC::ReturnCode_t publishInterfaces(RTC::ConnectorProfile&) override { return RTC::RTC_OK; }
    RTC::ReturnCode_t subscribeInterfaces(const RTC::ConnectorProfile&) override
    {
        return failSubscription ? RTC::RTC_ERROR : RTC::RTC_OK;
    }
    void unsubscribeInterfaces(const RTC::ConnectorProfile&) override { }
};

TEST_F(PortConnection, NoHalfConnectionOutlivesAFailedConnectOrADroppedOne)
{
    ScriptedPort first("first");
    PortableServer::POA_var poa = RTC::Manager::instance().getPOA();
    ASSERT_TRUE(first.activatePort(poa));

    // The first port fails after the second has connected: the second is undone.
    first.failSubscription = true;
    RTC::ConnectorProfile refused = profileFor({&first, &b});
    EXPECT_NE(first.connect(refused), RTC::RTC_OK);
    EXPECT_EQ(RTC::ConnectorProfileList_var(b.get_connector_profiles())->length(), 0u);

    // The first port forgets a connection: disconnecting from the second still ends it.
    first.failSubscription = false;
    RTC::ConnectorProfile kept = profileFor({&first, &b});
    ASSERT_EQ(first.connect(kept), RTC::RTC_OK);
    first.forget(kept.connector_id.in());
    EXPECT_EQ(b.disconnect(kept.connector_id), RTC::RTC_OK);
    EXPECT_EQ(RTC::ConnectorProfileList_var(b.get_connector_profiles())->length(), 0u);
    first.deactivatePort();
}

} // namespace
