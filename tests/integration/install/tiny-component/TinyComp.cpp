// The smallest data-flow component, written as the middleware's examples
// write one: a profile, a class, an exported Init, and main.
#include <rtm/DataFlowComponentBase.h>
#include <rtm/Manager.h>
#include <rtm/OutPort.h>

#include <string>

namespace {

const char* const tiny_spec[] = {
    "implementation_id",
    "Tiny",
    "type_name",
    "Tiny",
    "description",
    "Counts its cycles",
    "version",
    "1.0.0",
    "vendor",
    "Example",
    "category",
    "Example",
    "activity_type",
    "PERIODIC",
    "kind",
    "DataFlowComponent",
    "max_instance",
    "1",
    "language",
    "C++",
    "lang_type",
    "compile",
    "conf.default.greeting",
    "hello",
    "",
};

class Tiny : public RTC::DataFlowComponentBase {
public:
    explicit Tiny(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_countOut("count", m_count)
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        addOutPort("count", m_countOut);
        bindParameter("greeting", m_greeting, "hello");
        return RTC::RTC_OK;
    }

    RTC::ReturnCode_t onExecute(RTC::UniqueId) override
    {
        m_count.data = ++m_cycles;
        m_countOut.write();
        return RTC::RTC_OK;
    }

private:
    RTC::TimedLong m_count;
    RTC::OutPort<RTC::TimedLong> m_countOut;
    std::string m_greeting;
    CORBA::Long m_cycles = 0;
};

void tinyModuleInit(RTC::Manager* manager);

} // namespace

extern "C" void TinyInit(RTC::Manager* manager)
{
    coil::Properties profile(tiny_spec);
    manager->registerFactory(profile, RTC::Create<Tiny>, RTC::Delete<Tiny>);
}

namespace {
void tinyModuleInit(RTC::Manager* manager)
{
    TinyInit(manager);
    manager->createComponent("Tiny");
}
} // namespace

int main(int argc, char** argv)
{
    RTC::Manager* manager = RTC::Manager::init(argc, argv);
    manager->setModuleInitProc(tinyModuleInit);
    manager->activateManager();
    manager->runManager(false);
    return 0;
}
