// The runtime's test component: a data-flow component that reports every
// lifecycle action and its configuration on standard output, and fails on
// request through its ProbeControl service. Its type name, instance count
// and max_instance come from the environment so two probes can run side by
// side.
#include <rtm/CorbaPort.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/Manager.h>

#include "ProbeControl.hh"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

// The second test program is this source built with another type name.
#ifndef RTM_PROBE_DEFAULT_TYPE
#define RTM_PROBE_DEFAULT_TYPE "RuntimeProbe"
#endif

namespace {

void say(const std::string& line)
{
    std::printf("[probe] %s\n", line.c_str());
    std::fflush(stdout);
}

std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

class ProbeControlSVC_impl : public virtual POA_Probe::ProbeControl,
                             public virtual PortableServer::RefCountServantBase {
public:
    void SetFailMode(CORBA::Long mode) override
    {
        failMode = mode;
        if (wake)
            wake();
    }
    CORBA::Long GetFailMode() override { return failMode; }
    CORBA::Long GetCycles() override { return cycles; }
    CORBA::Long SizeOf(const Probe::Bytes& data) override
    {
        return static_cast<CORBA::Long>(data.length());
    }

    std::atomic<CORBA::Long> failMode{0};
    std::atomic<CORBA::Long> cycles{0};
    std::function<void()> wake; // set before the servant is reachable
};

class RuntimeProbe : public RTC::DataFlowComponentBase {
public:
    explicit RuntimeProbe(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_ProbeControlPort("ProbeControl")
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        bindParameter("gain", m_gain, "1");
        bindParameter("label", m_label, "none");
        bindParameter("ratio", m_ratio, "0.5");
        bindParameter("limit", m_limit, "10");
        // 1: onError asks the execution context to reset this component.
        bindParameter("self_reset", m_selfReset, "0");
        // 1: every cycle finds nothing to do and rests until woken
        // (SetFailMode wakes it).
        bindParameter("idle", m_idle, "0");
        m_control.wake = [this] { wakeExecution(); };
        m_ProbeControlPort.registerProvider("probe", "Probe::ProbeControl", m_control);
        addPort(m_ProbeControlPort);
        say(getInstanceName() + " onInitialize " + confText());
        return RTC::RTC_OK;
    }

    RTC::ReturnCode_t onFinalize() override { return report("onFinalize"); }
    RTC::ReturnCode_t onStartup(RTC::UniqueId) override
    {
        m_contextThread = std::this_thread::get_id();
        return report("onStartup");
    }
    RTC::ReturnCode_t onShutdown(RTC::UniqueId) override { return onContext("onShutdown"); }
    RTC::ReturnCode_t onDeactivated(RTC::UniqueId) override { return onContext("onDeactivated"); }
    RTC::ReturnCode_t onAborting(RTC::UniqueId) override { return onContext("onAborting"); }
    RTC::ReturnCode_t onReset(RTC::UniqueId) override { return onContext("onReset"); }

    RTC::ReturnCode_t onError(RTC::UniqueId ec_id) override
    {
        onContext("onError");
        if (m_selfReset == 1) {
            RTC::ExecutionContext_var context = get_context(ec_id);
            RTC::RTObject_var self = getObjRef();
            RTC::ReturnCode_t result = context->reset_component(self);
            say(getInstanceName() + " self reset " + std::to_string(result));
        }
        return RTC::RTC_OK;
    }

    RTC::ReturnCode_t onActivated(RTC::UniqueId) override
    {
        onContext("onActivated");
        m_firstCycle = true;
        if (m_control.failMode == 3)
            return RTC::RTC_ERROR;
        if (m_control.failMode == 4)
            throw std::runtime_error("activation exploded");
        return RTC::RTC_OK;
    }

    RTC::ReturnCode_t onExecute(RTC::UniqueId) override
    {
        checkThread("onExecute");
        ++m_control.cycles;
        std::string conf = confText();
        if (m_firstCycle || conf != m_lastConf) {
            say(getInstanceName() + " cycle " + conf);
            m_lastConf = conf;
            m_firstCycle = false;
        }
        if (m_control.failMode == 1) {
            say(getInstanceName() + " onExecute failing");
            return RTC::RTC_ERROR;
        }
        if (m_control.failMode == 2)
            throw std::runtime_error("execute exploded");
        if (m_idle == 1)
            idleUntilWoken();
        return RTC::RTC_OK;
    }

private:
    RTC::ReturnCode_t report(const char* action)
    {
        say(getInstanceName() + " " + action);
        return RTC::RTC_OK;
    }

    // Every action after onStartup must run on the execution context's thread.
    void checkThread(const char* action)
    {
        if (std::this_thread::get_id() != m_contextThread)
            say(getInstanceName() + " " + action + " ran off the execution context's thread");
    }

    RTC::ReturnCode_t onContext(const char* action)
    {
        checkThread(action);
        return report(action);
    }

    std::string confText() const
    {
        std::ostringstream text;
        text << "gain=" << m_gain << " label=" << m_label << " ratio=" << m_ratio
             << " limit=" << m_limit;
        return text.str();
    }

    int m_gain = 0;
    std::string m_label;
    double m_ratio = 0.0;
    unsigned m_limit = 0;
    int m_selfReset = 0;
    int m_idle = 0;
    std::thread::id m_contextThread;
    bool m_firstCycle = true;
    std::string m_lastConf;
    ProbeControlSVC_impl m_control;
    RTC::CorbaPort m_ProbeControlPort;
};

std::string probeType;
std::string probeMaxInstance;

void probeInit(RTC::Manager* manager)
{
    const char* const spec[] = {
        "implementation_id",
        probeType.c_str(),
        "type_name",
        probeType.c_str(),
        "description",
        "Test component of the runtime",
        "version",
        "1.0",
        "vendor",
        "Skyplan",
        "category",
        "Test",
        "activity_type",
        "PERIODIC",
        "kind",
        "DataFlowComponent",
        "max_instance",
        probeMaxInstance.c_str(),
        "language",
        "C++",
        "lang_type",
        "compile",
        "conf.default.gain",
        "1",
        "conf.default.label",
        "none",
        "conf.__widget__.gain",
        "text",
        "",
    };
    coil::Properties profile(spec);
    manager->registerFactory(profile, RTC::Create<RuntimeProbe>, RTC::Delete<RuntimeProbe>);
}

void moduleInit(RTC::Manager* manager)
{
    probeInit(manager);
    int instances = std::atoi(envOr("RTM_PROBE_INSTANCES", "1").c_str());
    for (int i = 0; i < instances; ++i) {
        if (manager->createComponent(probeType.c_str()) == nullptr)
            std::fprintf(stderr, "Component create failed.\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    probeType = envOr("RTM_PROBE_TYPE", RTM_PROBE_DEFAULT_TYPE);
    probeMaxInstance = envOr("RTM_PROBE_MAX", "1");
    RTC::Manager* manager = RTC::Manager::init(argc, argv);
    manager->setModuleInitProc(moduleInit);
    manager->activateManager();
    manager->runManager(false);
    say("manager returned");
    return 0;
}
