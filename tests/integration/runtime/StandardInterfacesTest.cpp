// The component's standard remote interfaces, as a client of the RTC and
// SDO interfaces sees them: repository IDs, the component profile, ports,
// the execution context and its operations, the configuration interface.
// The component is found by the IOR it writes, with no naming service.
#include "ProbeHarness.h"

#include "TempDir.h"

#include "OpenRTM.hh"
#include "ProbeControl.hh"
#include "RTC.hh"
#include "SDOPackage.hh"

#include <chrono>
#include <csignal>
#include <limits>
#include <thread>

namespace skyplan::test {
namespace {

// The probe's command line without a naming service; its IOR goes to ior_file.
std::vector<std::string> iorProbeArgs(const std::string& ior_file,
                                      const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args{
        "-o", "naming.enable:NO",          "-o", "corba.endpoints:127.0.0.1:",
        "-o", "exec_cxt.periodic.rate:50", "-o", "manager.ior_file:" + ior_file};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

class StandardInterfaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client may send and receive large messages, like the programs.
        const char* options[][2] = {{"giopMaxMsgSize", "67108864"}, {nullptr, nullptr}};
        int argc = 0;
        orb = CORBA::ORB_init(argc, nullptr, "omniORB4", options);
        probe = std::make_unique<Process>(binPath("rtm_probe"), iorProbeArgs(dir.file("ior")));
        ASSERT_TRUE(probe->waitForOutput("[rtm] RuntimeProbe0 created")) << probe->describe();
        object = orb->string_to_object(firstLine(readFile(dir.file("ior"))).c_str());
        component = RTC::RTObject::_narrow(object);
        ASSERT_FALSE(CORBA::is_nil(component));
    }

    // The probe's service object, found through its port profile.
    Probe::ProbeControl_ptr control(RTC::RTObject_ptr comp)
    {
        RTC::PortServiceList_var ports = comp->get_ports();
        RTC::PortProfile_var port = ports[0]->get_port_profile();
        for (CORBA::ULong i = 0; i < port->properties.length(); ++i) {
            const char* ior = nullptr;
            if (std::string(port->properties[i].name.in()) == "port.Probe::ProbeControl.probe" &&
                (port->properties[i].value >>= ior)) {
                CORBA::Object_var obj = orb->string_to_object(ior);
                return Probe::ProbeControl::_narrow(obj);
            }
        }
        return Probe::ProbeControl::_nil();
    }
    void TearDown() override
    {
        component = RTC::RTObject::_nil();
        object = CORBA::Object::_nil();
        orb->destroy();
    }

    TempDir dir{"standard"};
    CORBA::ORB_var orb;
    std::unique_ptr<Process> probe;
    CORBA::Object_var object;
    RTC::RTObject_var component;
};

TEST_F(StandardInterfaces, RepositoryIdsOfComponentAndContext)
{
    for (const char* id :
         {"IDL:openrtm.aist.go.jp/OpenRTM/DataFlowComponent:1.0", "IDL:omg.org/RTC/RTObject:1.0",
          "IDL:omg.org/RTC/DataFlowComponent:1.0", "IDL:omg.org/RTC/LightweightRTObject:1.0",
          "IDL:org.omg/SDOPackage/SDO:1.0"})
        EXPECT_TRUE(object->_is_a(id)) << id;
    EXPECT_FALSE(object->_is_a("IDL:omg.org/RTC/ExecutionContext:1.0"));

    RTC::ExecutionContextList_var contexts = component->get_owned_contexts();
    ASSERT_EQ(contexts->length(), 1u);
    for (const char* id :
         {"IDL:omg.org/RTC/ExecutionContextService:1.0", "IDL:omg.org/RTC/ExecutionContext:1.0",
          "IDL:openrtm.aist.go.jp/OpenRTM/ExtTrigExecutionContextService:1.0"})
        EXPECT_TRUE(contexts[0]->_is_a(id)) << id;
}

TEST_F(StandardInterfaces, ProfileAndPorts)
{
    RTC::ComponentProfile_var profile = component->get_component_profile();
    EXPECT_STREQ(profile->instance_name, "RuntimeProbe0");
    EXPECT_STREQ(profile->type_name, "RuntimeProbe");
    EXPECT_STREQ(profile->vendor, "Skyplan");
    EXPECT_STREQ(profile->category, "Test");
    ASSERT_EQ(profile->port_profiles.length(), 1u);
    const RTC::PortProfile& port = profile->port_profiles[0];
    EXPECT_STREQ(port.name, "RuntimeProbe0.ProbeControl");
    ASSERT_EQ(port.interfaces.length(), 1u);
    EXPECT_STREQ(port.interfaces[0].instance_name, "probe");
    EXPECT_STREQ(port.interfaces[0].type_name, "Probe::ProbeControl");
    EXPECT_EQ(port.interfaces[0].polarity, RTC::PROVIDED);
    EXPECT_TRUE(port.owner->_is_equivalent(component));
    // The profile's properties begin with the factory profile, in order.
    ASSERT_GE(profile->properties.length(), 2u);
    EXPECT_STREQ(profile->properties[0].name, "implementation_id");
    EXPECT_STREQ(profile->properties[1].name, "type_name");

    RTC::PortServiceList_var ports = component->get_ports();
    ASSERT_EQ(ports->length(), 1u);
    RTC::PortProfile_var direct = ports[0]->get_port_profile();
    EXPECT_STREQ(direct->name, "RuntimeProbe0.ProbeControl");
    EXPECT_TRUE(direct->port_ref->_is_equivalent(ports[0]));
    EXPECT_EQ(direct->connector_profiles.length(), 0u);
}

TEST_F(StandardInterfaces, ExecutionContextDrivesTheComponent)
{
    RTC::ExecutionContext_var context = component->get_context(0);
    ASSERT_FALSE(CORBA::is_nil(context));
    EXPECT_TRUE(CORBA::is_nil(RTC::ExecutionContext_var(component->get_context(7))));
    EXPECT_TRUE(context->is_running());
    EXPECT_EQ(context->get_kind(), RTC::PERIODIC);
    EXPECT_DOUBLE_EQ(context->get_rate(), 50.0);
    EXPECT_TRUE(component->is_alive(context));
    EXPECT_EQ(component->get_context_handle(context), 0u);

    RTC::ExecutionContextService_var service = RTC::ExecutionContextService::_narrow(context);
    ASSERT_FALSE(CORBA::is_nil(service));
    RTC::ExecutionContextProfile_var ec_profile = service->get_profile();
    EXPECT_EQ(ec_profile->kind, RTC::PERIODIC);
    EXPECT_TRUE(ec_profile->owner->_is_equivalent(component));

    EXPECT_EQ(context->get_component_state(component), RTC::INACTIVE_STATE);
    EXPECT_EQ(context->activate_component(component), RTC::RTC_OK);
    EXPECT_EQ(context->get_component_state(component), RTC::ACTIVE_STATE);
    EXPECT_EQ(context->activate_component(component), RTC::PRECONDITION_NOT_MET);
    EXPECT_EQ(context->set_rate(-1.0), RTC::BAD_PARAMETER);
    EXPECT_EQ(context->deactivate_component(component), RTC::RTC_OK);
    EXPECT_EQ(context->get_component_state(component), RTC::INACTIVE_STATE);
    EXPECT_EQ(probe->count("RuntimeProbe0 onActivated"), 1);
    // finalize() is refused while the component takes part in its context,
    // and only that context runs the lifecycle actions.
    EXPECT_EQ(component->finalize(), RTC::PRECONDITION_NOT_MET);
    EXPECT_EQ(component->on_activated(0), RTC::PRECONDITION_NOT_MET);
    EXPECT_EQ(component->initialize(), RTC::PRECONDITION_NOT_MET);
    EXPECT_EQ(probe->count("RuntimeProbe0 onActivated"), 1);
    EXPECT_EQ(probe->count("RuntimeProbe0 onInitialize"), 1);
}

TEST_F(StandardInterfaces, SetRateRefusesRatesOutsideItsBounds)
{
    RTC::ExecutionContext_var context = component->get_context(0);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double rate : {-1.0, 0.0, 1e-9, 0.0099, 10000.5, 1e9, inf, -inf, nan})
        EXPECT_EQ(context->set_rate(rate), RTC::BAD_PARAMETER) << rate;
    EXPECT_DOUBLE_EQ(context->get_rate(), 50.0);
    for (double rate : {0.01, 10000.0, 50.0}) {
        EXPECT_EQ(context->set_rate(rate), RTC::RTC_OK) << rate;
        EXPECT_DOUBLE_EQ(context->get_rate(), rate);
    }
}

TEST_F(StandardInterfaces, RateChangeWakesTheLoop)
{
    RTC::ExecutionContext_var context = component->get_context(0);
    Probe::ProbeControl_var service = control(component);
    ASSERT_FALSE(CORBA::is_nil(service));
    ASSERT_EQ(context->activate_component(component), RTC::RTC_OK);
    auto cyclesAfter = [&](CORBA::Long at_least, std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        CORBA::Long cycles = service->GetCycles();
        while (cycles < at_least && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            cycles = service->GetCycles();
        }
        return cycles;
    };
    ASSERT_GE(cyclesAfter(3, 5s), 3);

    // One cycle every 10 s: the loop now sleeps towards a far deadline.
    ASSERT_EQ(context->set_rate(0.1), RTC::RTC_OK);
    std::this_thread::sleep_for(1s);
    CORBA::Long slow = service->GetCycles();
    // Back to 20 Hz: cycles resume within a new period, not 9 s later
    // (3 s allows for a loaded machine).
    ASSERT_EQ(context->set_rate(20.0), RTC::RTC_OK);
    EXPECT_GE(cyclesAfter(slow + 2, 3s), slow + 2)
        << "no cycles for 3 s after set_rate(20) following set_rate(0.1)";
    EXPECT_EQ(context->deactivate_component(component), RTC::RTC_OK);
}

TEST(ConfiguredRate, RateOutsideTheBoundsGivesOneLineAndTheDefault)
{
    TempDir dir("rate");
    Process probe(binPath("rtm_probe"),
                  iorProbeArgs(dir.file("ior"), {"-o", "exec_cxt.periodic.rate:1e-9"}));
    ASSERT_TRUE(probe.waitForOutput("[rtm] RuntimeProbe0 created")) << probe.describe();
    EXPECT_EQ(linesContaining(probe.stderrText(),
                              "exec_cxt.periodic.rate \"1e-9\" is not a rate between 0.01 and "
                              "10000 Hz; using 1000 Hz"),
              1)
        << probe.describe();
    int argc = 0;
    CORBA::ORB_var orb = CORBA::ORB_init(argc, nullptr);
    CORBA::Object_var object = orb->string_to_object(firstLine(readFile(dir.file("ior"))).c_str());
    RTC::RTObject_var component = RTC::RTObject::_narrow(object);
    ASSERT_FALSE(CORBA::is_nil(component));
    RTC::ExecutionContext_var context = component->get_context(0);
    EXPECT_DOUBLE_EQ(context->get_rate(), 1000.0);
    context = RTC::ExecutionContext::_nil();
    component = RTC::RTObject::_nil();
    object = CORBA::Object::_nil();
    orb->destroy();
}

TEST_F(StandardInterfaces, SdoConfigurationSets)
{
    SDOPackage::Configuration_var config = component->get_configuration();
    SDOPackage::ConfigurationSetList_var sets = config->get_configuration_sets();
    ASSERT_GE(sets->length(), 1u);
    EXPECT_STREQ(sets[0].id, "default");
    SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
    EXPECT_STREQ(active->id, "default");

    SDOPackage::ConfigurationSet change;
    change.id = "default";
    change.description = "";
    change.configuration_data.length(1);
    change.configuration_data[0].name = "gain";
    change.configuration_data[0].value <<= "12";
    EXPECT_TRUE(config->set_configuration_set_values(change));
    SDOPackage::ConfigurationSet_var after = config->get_configuration_set("default");
    bool found = false;
    for (CORBA::ULong i = 0; i < after->configuration_data.length(); ++i) {
        const char* text = nullptr;
        if (std::string(after->configuration_data[i].name.in()) == "gain" &&
            (after->configuration_data[i].value >>= text)) {
            EXPECT_STREQ(text, "12");
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_THROW(config->activate_configuration_set("missing"), SDOPackage::InvalidParameter);
    EXPECT_THROW(component->get_monitoring(), SDOPackage::InterfaceNotImplemented);
    SDOPackage::OrganizationList_var organizations = component->get_organizations();
    EXPECT_EQ(organizations->length(), 0u);
}

TEST_F(StandardInterfaces, SetValuesApplyWithOrWithoutActivatingTheSet)
{
    // Our components apply set values at once; the middleware's only on
    // activate_configuration_set, which clients therefore send too.
    RTC::ExecutionContextList_var contexts = component->get_owned_contexts();
    ASSERT_EQ(contexts[0]->activate_component(component), RTC::RTC_OK);
    ASSERT_TRUE(probe->waitForOutput("cycle gain=1 ")) << probe->describe();
    SDOPackage::Configuration_var config = component->get_configuration();
    struct Case {
        const char* gain;
        bool activate;
    } cases[] = {{"12", false}, {"13", true}, {"14", false}};
    for (const auto& c : cases) {
        SDOPackage::ConfigurationSet change;
        change.id = "default";
        change.description = "";
        change.configuration_data.length(1);
        change.configuration_data[0].name = "gain";
        change.configuration_data[0].value <<= c.gain;
        EXPECT_TRUE(config->set_configuration_set_values(change)) << c.gain;
        if (c.activate) {
            EXPECT_TRUE(config->activate_configuration_set("default")) << c.gain;
        }
        EXPECT_TRUE(probe->waitForOutput(std::string("cycle gain=") + c.gain + " "))
            << probe->describe();
        SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
        EXPECT_STREQ(active->id, "default");
    }
}

TEST_F(StandardInterfaces, MessageSizeLimitFollowsTheSetting)
{
    // One record of eight 640x480 colour frames, far above omniORB's 2 MB default.
    Probe::Bytes eight_frames;
    eight_frames.length(8 * 640 * 480 * 3);
    Probe::ProbeControl_var service = control(component);
    ASSERT_FALSE(CORBA::is_nil(service));
    EXPECT_EQ(service->SizeOf(eight_frames), static_cast<CORBA::Long>(eight_frames.length()));

    // With the limit lowered to 1 MiB the same request is refused.
    Process small(binPath("rtm_probe"),
                  iorProbeArgs(dir.file("small.ior"), {"-o", "corba.giop_max_msg_size:1048576"}));
    ASSERT_TRUE(small.waitForOutput("[rtm] RuntimeProbe0 created")) << small.describe();
    CORBA::Object_var small_object =
        orb->string_to_object(firstLine(readFile(dir.file("small.ior"))).c_str());
    RTC::RTObject_var small_component = RTC::RTObject::_narrow(small_object);
    Probe::ProbeControl_var small_service = control(small_component);
    ASSERT_FALSE(CORBA::is_nil(small_service));
    EXPECT_THROW(small_service->SizeOf(eight_frames), CORBA::SystemException);
    Probe::Bytes small_data;
    small_data.length(1000);
    EXPECT_EQ(small_service->SizeOf(small_data), 1000);
}

} // namespace
} // namespace skyplan::test
