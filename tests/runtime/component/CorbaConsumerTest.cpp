// RTC::CorbaConsumer<T>: holds a reference only when it is a T.
#include <rtm/CorbaConsumer.h>
#include <rtm/DataInPort.h>

#include <gtest/gtest.h>

namespace {

TEST(CorbaConsumer, HoldsOnlyReferencesOfItsType)
{
    int argc = 0;
    CORBA::ORB_var orb = CORBA::ORB_init(argc, nullptr);
    CORBA::Object_var root = orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var poa = PortableServer::POA::_narrow(root);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
    RTC::TimedLong value{};
    RTC::InPort<RTC::TimedLong> port("in", value);
    ASSERT_TRUE(port.activatePort(poa));

    RTC::CorbaConsumer<RTC::PortService> ports;
    EXPECT_TRUE(CORBA::is_nil(ports._ptr()));
    EXPECT_FALSE(ports.setObject(CORBA::Object::_nil()));
    EXPECT_TRUE(ports.setObject(port.getPortRef()));
    ASSERT_FALSE(CORBA::is_nil(ports._ptr()));
    RTC::PortProfile_var profile = ports->get_port_profile();
    EXPECT_STREQ("in", profile->name.in());
    EXPECT_FALSE(CORBA::is_nil(ports.getObject()));

    // A copy holds its own reference.
    RTC::CorbaConsumer<RTC::PortService> copy(ports);
    ports.releaseObject();
    EXPECT_TRUE(CORBA::is_nil(ports._ptr()));
    EXPECT_TRUE(CORBA::is_nil(ports.getObject()));
    EXPECT_FALSE(CORBA::is_nil(copy._ptr()));

    // Another interface: refused, and nothing held.
    RTC::CorbaConsumer<RTC::RTObject> components;
    EXPECT_FALSE(components.setObject(port.getPortRef()));
    EXPECT_TRUE(CORBA::is_nil(components._ptr()));
    EXPECT_TRUE(CORBA::is_nil(components.getObject()));

    port.deactivatePort();
}

} // namespace
