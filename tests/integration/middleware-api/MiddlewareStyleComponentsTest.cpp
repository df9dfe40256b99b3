// Components written from the middleware's documentation in its usual style
// (components/: console in/out, every basic type, configuration sets, a
// service provider and consumer, connector listeners, an externally
// triggered context), built out of tree against the installed runtime alone
// at one C++ standard, run, wired with rtctl, each seen doing its job.
#include "Commands.h"
#include "NamingService.h"
#include "TempDir.h"

#include <rtm/CorbaNaming.h>
#include <rtm/idl/OpenRTMSkel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace skyplan::test {
namespace {

namespace fs = std::filesystem;

const std::string kSources = SKYPLAN_SOURCE_DIR "/tests/integration/middleware-api/components";

// The install and the components' build, once per test program.
struct Built {
    std::unique_ptr<TempDir> top;
    std::string prefix;
    std::string bin;
};

Built buildComponents(int standard)
{
    Built built;
    built.top.reset(new TempDir("middleware-api"));
    const std::string prefix = built.top->file("prefix");
    built.prefix = prefix;
    CommandResult install =
        runProgram(SKYPLAN_CMAKE, {"--install", SKYPLAN_BUILD_DIR, "--prefix", prefix}, 180s);
    EXPECT_EQ(install.exitCode, 0) << install.describe();
    built.bin = built.top->file("build");
    CommandResult configure = runProgram(
        SKYPLAN_CMAKE,
        {"-S", kSources, "-B", built.bin, "-DCMAKE_PREFIX_PATH=" + prefix,
         "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_STANDARD=" + std::to_string(standard),
         "-DSKYPLAN_CONTROL_IDL=" SKYPLAN_SOURCE_DIR "/idl/SkyplanControl.idl"},
        120s);
    EXPECT_EQ(configure.exitCode, 0) << configure.describe();
    CommandResult make = runProgram(SKYPLAN_CMAKE, {"--build", built.bin, "-j4"}, 400s);
    EXPECT_EQ(make.exitCode, 0) << make.describe();
    // The user's sources build without a warning from our headers.
    const std::string diagnostics = make.out + make.err;
    EXPECT_EQ(diagnostics.find("warning"), std::string::npos) << diagnostics;
    return built;
}

class Components {
public:
    Components(const Built& built, const NamingService& ns)
        : m_bin(built.bin)
        , m_ns(ns)
        , m_run("middleware-api-run")
    {
        m_run.write("rtc.conf", readFile(kSources + "/rtc.conf"));
        m_run.write("configsample.conf", readFile(kSources + "/configsample.conf"));
    }

    // Starts <name>Comp; key names the process when one program runs twice.
    Process& start(const std::string& name, const std::string& input = "",
                   const std::vector<std::string>& extra_args = {}, std::string key = "")
    {
        if (key.empty())
            key = name;
        ProcessOptions options;
        options.workDir = m_run.path();
        options.logName = key;
        if (!input.empty())
            options.stdinFile = m_run.write(key + ".in", input);
        std::vector<std::string> args = {"-f", m_run.file("rtc.conf")};
        for (const std::string& arg : m_ns.componentArgs())
            args.push_back(arg);
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        std::unique_ptr<Process> process(new Process(m_bin + "/" + name + "Comp", args, options));
        Process& started = *process;
        m_processes[key] = std::move(process);
        return started;
    }

    // Waits until the instance is bound; false after 10 s.
    bool listed(const std::string& instance)
    {
        for (int i = 0; i < 100; ++i) {
            if (rtctl({"state", instance}).exitCode == 0)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    CommandResult rtctl(const std::vector<std::string>& args)
    {
        return runRtctl(m_ns.address(), args);
    }

    void ok(const std::vector<std::string>& args)
    {
        CommandResult result = rtctl(args);
        EXPECT_EQ(result.exitCode, 0) << result.describe();
    }

    ~Components()
    {
        for (auto& entry : m_processes) {
            entry.second->signal(SIGTERM);
            EXPECT_TRUE(entry.second->waitExit()) << entry.second->describe();
            EXPECT_EQ(entry.second->exitCode(), 0) << entry.second->describe();
        }
    }

private:
    std::string m_bin;
    const NamingService& m_ns;
    TempDir m_run;
    std::map<std::string, std::unique_ptr<Process>> m_processes;
};

const char* const kBasicTypes[] = {"Short", "Long",  "UShort",  "ULong", "Float",  "Double",
                                   "Char",  "WChar", "Boolean", "Octet", "String", "WString"};

// Each cycle of an externally triggered context, from outside.
void tick(const NamingService& ns, const std::string& name, int times)
{
    int argc = 0;
    CORBA::ORB_var orb = CORBA::ORB_init(argc, nullptr);
    RTC::CorbaNaming naming(orb, ns.address().c_str());
    CORBA::Object_var object = naming.resolve(name.c_str());
    RTC::RTObject_var component = RTC::RTObject::_narrow(object);
    ASSERT_FALSE(CORBA::is_nil(component));
    RTC::ExecutionContextList_var contexts = component->get_owned_contexts();
    ASSERT_EQ(contexts->length(), 1u);
    OpenRTM::ExtTrigExecutionContextService_var context =
        OpenRTM::ExtTrigExecutionContextService::_narrow(contexts[0]);
    ASSERT_FALSE(CORBA::is_nil(context));
    for (int i = 0; i < times; ++i) {
        context->tick();
        std::this_thread::sleep_for(50ms);
    }
}

void runAll(int standard)
{
    Built built = buildComponents(standard);
    if (::testing::Test::HasFailure())
        return;
    const bool with_provider = standard < 17;
    EXPECT_EQ(fs::exists(built.bin + "/MyServiceProviderComp"), with_provider);

    NamingService ns;
    Components c(built, ns);
    Process& console_in = c.start("ConsoleIn", "5\n7\n-3\n");
    Process& console_out = c.start("ConsoleOut");
    Process& seq_in = c.start("SeqIn");
    c.start("SeqOut");
    Process& config = c.start("ConfigSample");
    Process& listen = c.start("ConnectorListen");
    Process& ext_trig = c.start("ExtTrigCount");
    Process& consumer = c.start("MyServiceConsumer",
                                "echo hello\nset_value 1.5\nget_value\necho world\n"
                                "get_echo_history\nget_value_history\n");
    Process* provider = with_provider ? &c.start("MyServiceProvider") : nullptr;
    for (const char* instance : {"ConsoleIn0", "ConsoleOut0", "SeqIn0", "SeqOut0", "ConfigSample0",
                                 "ConnectorListen0", "ExtTrigCount0", "MyServiceConsumer0"})
        ASSERT_TRUE(c.listed(instance)) << instance;

    // Console in to console out.
    c.ok({"connect", "ConsoleIn0:out", "ConsoleOut0:in"});
    c.ok({"activate", "ConsoleOut0"});
    c.ok({"activate", "ConsoleIn0"});
    for (const char* line : {"Received: 5", "Received: 7", "Received: -3"})
        EXPECT_TRUE(console_out.waitForOutput(line)) << line << console_out.describe();
    EXPECT_TRUE(console_in.waitForOutput("Sending to subscriber: -3")) << console_in.describe();

    // Every basic type and its sequence.
    for (const char* type : kBasicTypes)
        for (const std::string& port : {std::string(type), std::string(type) + "Seq"})
            c.ok({"connect", "SeqOut0:" + port, "SeqIn0:" + port});
    c.ok({"activate", "SeqIn0"});
    c.ok({"activate", "SeqOut0"});
    for (const char* line :
         {"Short: -3", "ShortSeq: -3 -4 -5", "ULong: 3", "Float: 3.5", "DoubleSeq: 3.5 4.5 5.5",
          "Char: c", "CharSeq: c d e", "WChar: 99", "Boolean: true", "BooleanSeq: true false true",
          "Octet: 3", "String: 3", "StringSeq: 3 4 5", "WString: length 1",
          "WStringSeq: length 1 length 2"})
        EXPECT_TRUE(seq_in.waitForOutput(line)) << line << seq_in.describe();

    // Configuration: the set configuration.active_config names, then a change.
    CommandResult value = c.rtctl({"conf", "ConfigSample0", "get", "int_param0"});
    EXPECT_EQ(value.out, "123\n") << value.describe();
    EXPECT_TRUE(config.waitForOutput("active configuration set: mode1")) << config.describe();
    c.ok({"activate", "ConfigSample0"});
    EXPECT_TRUE(config.waitForOutput("[mode1] int_param0: 123 int_param1: 456 double_param0: 3.5 "
                                     "str_param0: mode-one vector_param0: 9 8 7"))
        << config.describe();
    c.ok({"conf", "ConfigSample0", "set", "int_param1", "77"});
    EXPECT_TRUE(config.waitForOutput("[mode1] int_param0: 123 int_param1: 77"))
        << config.describe();

    // Connector listeners: a TimedLong stream through the component.
    c.ok({"connect", "SeqOut0:Long", "ConnectorListen0:in"});
    c.ok({"connect", "ConnectorListen0:out", "ConsoleOut0:in"});
    c.ok({"activate", "ConnectorListen0"});
    for (const char* line :
         {"Connector Listener: ON_CONNECT", "Profile::data_type: IDL:RTC/TimedLong:1.0",
          "Data Listener: ON_BUFFER_WRITE", "Data Listener: ON_RECEIVED",
          "Data Listener: ON_BUFFER_READ", "Connector Listener: OUT ON_CONNECT",
          "Data Listener: OUT ON_BUFFER_WRITE", "Data Listener: OUT ON_SEND",
          "Data Listener: OUT ON_RECEIVED",
          "connector listener ON_SENDER_ERROR is accepted but never called"})
        EXPECT_TRUE(listen.waitForOutput(line)) << line << listen.describe();
    c.ok({"disconnect", "SeqOut0:Long", "ConnectorListen0:in"});
    EXPECT_TRUE(listen.waitForOutput("Connector Listener: ON_DISCONNECT")) << listen.describe();

    // The externally triggered context runs a cycle per tick and no other.
    c.ok({"activate", "ExtTrigCount0"});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ext_trig.count("tick "), 0) << ext_trig.describe();
    tick(ns, "ExtTrigCount0.rtc", 3);
    EXPECT_TRUE(ext_trig.waitForCount("tick ", 3)) << ext_trig.describe();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ext_trig.count("tick "), 3) << ext_trig.describe();

    // A module loaded from the load path and its component created at start-up
    // (the later releases' spelling of the preload key), in a process of its own.
    Process& host = c.start("ExtTrigCount", "",
                            {"-o", "naming.formats:hosted.host_cxt/%n.rtc", "-o",
                             "manager.modules.load_path:/nowhere," + built.bin, "-o",
                             "manager.preload.modules:ConsoleOut", "-o",
                             "manager.components.precreate:ConsoleOut"},
                            "ModuleHost");
    EXPECT_TRUE(host.waitForOutput("ConsoleOut.so loaded (ConsoleOutInit)")) << host.describe();
    EXPECT_TRUE(c.listed("hosted.host_cxt/ConsoleOut0.rtc")) << host.describe();

    // Service consumer and provider across processes, by the key naming the
    // provider, then by the older key; the reference goes at disconnect.
    c.ok({"activate", "MyServiceConsumer0"});
    if (!with_provider)
        return;
    ASSERT_TRUE(c.listed("MyServiceProvider0"));
    c.ok({"connect", "MyServiceConsumer0:MyService", "MyServiceProvider0:MyService", "--property",
          "MyServiceConsumer0.port.MyService.required.MyService.myservice0="
          "MyServiceProvider0.port.MyService.provided.MyService.myservice0"});
    for (const char* line :
         {"provider connected", "echo() finished: hello", "Current remote value: 1.5",
          "echo history: hello world", "value history: 1.5"})
        EXPECT_TRUE(consumer.waitForOutput(line)) << line << consumer.describe();
    EXPECT_TRUE(provider->waitForOutput("MyService::set_value() was called: 1.5"))
        << provider->describe();
    c.ok({"disconnect", "MyServiceConsumer0:MyService", "MyServiceProvider0:MyService"});
    EXPECT_TRUE(consumer.waitForOutput("provider disconnected")) << consumer.describe();
    c.ok({"connect", "MyServiceConsumer0:MyService", "MyServiceProvider0:MyService"});
    EXPECT_TRUE(consumer.waitForCount("provider connected", 2)) << consumer.describe();
    c.ok({"disconnect", "MyServiceConsumer0:MyService", "MyServiceProvider0:MyService"});
    EXPECT_TRUE(consumer.waitForCount("provider disconnected", 2)) << consumer.describe();
}

// A consumer of the composer's own control service, against the installed
// composer program.
void runAgainstComposer(int standard)
{
    Built built = buildComponents(standard);
    if (::testing::Test::HasFailure())
        return;
    NamingService ns;
    TempDir work("middleware-api-composer");
    ProcessOptions options;
    options.workDir = work.path();
    options.logName = "composer";
    Process composer(
        built.prefix + "/bin/SkyplanComposerComp",
        {"-f", SKYPLAN_SOURCE_DIR "/conf/rtc.conf", "-o", "corba.nameservers:" + ns.address(), "-o",
         "カメラ.SkyplanComposer.config_file:" SKYPLAN_SOURCE_DIR "/conf/SkyplanComposer.conf"},
        options);
    Components c(built, ns);
    Process& client = c.start("ComposeModeClient");
    ASSERT_TRUE(c.listed("SkyplanComposer0")) << composer.describe();
    ASSERT_TRUE(c.listed("ComposeModeClient0")) << client.describe();
    c.ok({"activate", "ComposeModeClient0"});
    c.ok({"connect", "ComposeModeClient0:SkyplanControlServ",
          "SkyplanComposer0:SkyplanControlServ"});
    EXPECT_TRUE(client.waitForOutput("compose mode now 1")) << client.describe();
    EXPECT_TRUE(client.waitForOutput("compose mode now 0")) << client.describe();
    composer.signal(SIGTERM);
    EXPECT_TRUE(composer.waitExit()) << composer.describe();
}

TEST(MiddlewareStyleComponents, AtCxx11)
{
    runAll(11);
}
TEST(MiddlewareStyleComponents, AtCxx14)
{
    runAll(14);
}
// At C++17 every component but the service provider builds and runs: its
// servant declares dynamic exception specifications, which that standard lacks.
TEST(MiddlewareStyleComponents, AtCxx17)
{
    runAll(17);
}

TEST(MiddlewareStyleComponents, ConsumerOfTheComposerAtCxx11)
{
    runAgainstComposer(11);
}

// scripts/new-component's folder, as made, built against the install at
// C++11 and run: its ports are there and it activates.
TEST(ComponentTemplate, MadeComponentBuildsAndRunsAtCxx11)
{
    TempDir top("component-template");
    const std::string prefix = top.file("prefix");
    CommandResult install =
        runProgram(SKYPLAN_CMAKE, {"--install", SKYPLAN_BUILD_DIR, "--prefix", prefix}, 180s);
    ASSERT_EQ(install.exitCode, 0) << install.describe();
    CommandResult made =
        runProgram(SKYPLAN_SOURCE_DIR "/scripts/new-component",
                   {"Blink", "--inport", "in:TimedLong", "--outport", "out:TimedDoubleSeq",
                    "--outport", "pose:TimedPose2D", "--service",
                    "svc:" + kSources + "/idl/MyService.idl", "--dir", top.path()});
    ASSERT_EQ(made.exitCode, 0) << made.describe();
    const std::string folder = top.file("Blink");
    for (const char* file : {"Blink.h", "Blink.cpp", "BlinkComp.cpp", "CMakeLists.txt", "rtc.conf",
                             "idl/MyService.idl"})
        EXPECT_TRUE(fs::exists(folder + "/" + file)) << file;
    CommandResult configure =
        runProgram(SKYPLAN_CMAKE,
                   {"-S", folder, "-B", folder + "/build", "-DCMAKE_PREFIX_PATH=" + prefix}, 120s);
    ASSERT_EQ(configure.exitCode, 0) << configure.describe();
    CommandResult make = runProgram(SKYPLAN_CMAKE, {"--build", folder + "/build", "-j4"}, 300s);
    ASSERT_EQ(make.exitCode, 0) << make.describe();

    NamingService ns;
    ProcessOptions options;
    options.workDir = folder;
    std::vector<std::string> args = {"-f", folder + "/rtc.conf", "-o", "naming.formats:%n.rtc"};
    for (const std::string& arg : ns.componentArgs())
        args.push_back(arg);
    Process blink(folder + "/build/BlinkComp", args, options);
    CommandResult state;
    for (int i = 0; i < 100; ++i) {
        state = runRtctl(ns.address(), {"state", "Blink0"});
        if (state.exitCode == 0)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(state.exitCode, 0) << state.describe() << blink.describe();
    CommandResult cat = runRtctl(ns.address(), {"cat", "Blink0"});
    for (const char* port : {"Blink0.in", "Blink0.out", "Blink0.pose", "Blink0.svc"})
        EXPECT_NE(cat.out.find(port), std::string::npos) << port << cat.describe();
    EXPECT_EQ(runRtctl(ns.address(), {"activate", "Blink0"}).exitCode, 0);
    EXPECT_TRUE(blink.waitForOutput("Blink activated")) << blink.describe();
    blink.signal(SIGTERM);
    EXPECT_TRUE(blink.waitExit()) << blink.describe();
    EXPECT_EQ(blink.exitCode(), 0) << blink.describe();
}

} // namespace
} // namespace skyplan::test
