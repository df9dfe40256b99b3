// A stand-in for a component of the middleware's 2.x release as a
// configuration client sees it: values given with set_configuration_set_values
// are held back until activate_configuration_set, and meanwhile
// get_active_configuration_set raises NotAvailable. The component says each
// value of "gain" it runs with.
#include "StandinHost.h"

#include <rtm/DataFlowComponentBase.h>
#include <rtm/Manager.h>

#include <mutex>
#include <string>

namespace {

using namespace SDOPackage;

class ActivateToApplyConfiguration : public virtual POA_SDOPackage::Configuration {
public:
    explicit ActivateToApplyConfiguration(RTC::ConfigAdmin& config)
        : m_config(config)
    { }

    CORBA::Boolean set_device_profile(const DeviceProfile&) override { throw NotAvailable(); }
    CORBA::Boolean add_service_profile(const ServiceProfile&) override { throw NotAvailable(); }
    CORBA::Boolean add_organization(Organization_ptr) override { throw NotAvailable(); }
    CORBA::Boolean remove_service_profile(const char*) override { throw NotAvailable(); }
    CORBA::Boolean remove_organization(const char*) override { throw NotAvailable(); }
    ParameterList* get_configuration_parameters() override { return new ParameterList; }
    NVList* get_configuration_parameter_values() override
    {
        NVList_var list = new NVList;
        fill(list.inout(), m_config.getSet(m_config.activeSetId()));
        return list._retn();
    }
    CORBA::Any* get_configuration_parameter_value(const char*) override { throw NotAvailable(); }
    CORBA::Boolean set_configuration_parameter(const char*, const CORBA::Any&) override
    {
        throw NotAvailable();
    }
    ConfigurationSetList* get_configuration_sets() override
    {
        refuseWhilePending();
        ConfigurationSetList_var list = new ConfigurationSetList;
        list->length(1);
        ConfigurationSet_var active = activeSet();
        list[0] = active.in();
        return list._retn();
    }
    ConfigurationSet* get_configuration_set(const char*) override
    {
        refuseWhilePending();
        return activeSet();
    }
    CORBA::Boolean set_configuration_set_values(const ConfigurationSet& set) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (CORBA::ULong i = 0; i < set.configuration_data.length(); ++i) {
            const char* text = nullptr;
            if (!(set.configuration_data[i].value >>= text))
                throw InvalidParameter("values are strings");
            m_pending.setProperty(set.configuration_data[i].name.in(), text);
        }
        m_pendingSet = set.id.in();
        return true;
    }
    ConfigurationSet* get_active_configuration_set() override
    {
        refuseWhilePending();
        return activeSet();
    }
    CORBA::Boolean add_configuration_set(const ConfigurationSet&) override { throw NotAvailable(); }
    CORBA::Boolean remove_configuration_set(const char*) override { throw NotAvailable(); }
    CORBA::Boolean activate_configuration_set(const char* id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (id == nullptr || !m_config.haveSet(id))
            throw InvalidParameter("no such set");
        if (!m_pendingSet.empty())
            m_config.setSetValues(m_pendingSet, m_pending);
        m_pending = coil::Properties();
        m_pendingSet.clear();
        standin::say(std::string("activated ") + id);
        return m_config.activateSet(id);
    }

private:
    void refuseWhilePending()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pendingSet.empty())
            throw NotAvailable("the set waits for activate_configuration_set");
    }
    ConfigurationSet* activeSet()
    {
        ConfigurationSet_var set = new ConfigurationSet;
        set->id = m_config.activeSetId().c_str();
        set->description = "";
        fill(set->configuration_data, m_config.getSet(m_config.activeSetId()));
        return set._retn();
    }
    static void fill(NVList& list, const coil::Properties& values)
    {
        list.length(0);
        for (const std::string& key : values.propertyNames())
            standin::setString(list, key, values.getProperty(key));
    }

    RTC::ConfigAdmin& m_config;
    std::mutex m_mutex;
    coil::Properties m_pending;
    std::string m_pendingSet;
};

class StandinConfig : public RTC::DataFlowComponentBase {
public:
    explicit StandinConfig(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        bindParameter("gain", m_gain, "1");
        m_servant = new ActivateToApplyConfiguration(getConfigService());
        PortableServer::POA_var poa = RTC::Manager::instance().getPOA();
        m_servantId = poa->activate_object(m_servant);
        CORBA::Object_var ref = poa->id_to_reference(m_servantId);
        m_ref = SDOPackage::Configuration::_narrow(ref);
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onExecute(RTC::UniqueId) override
    {
        if (m_gain != m_shownGain) {
            standin::say("gain=" + std::to_string(m_gain));
            m_shownGain = m_gain;
        }
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onFinalize() override
    {
        try {
            RTC::Manager::instance().getPOA()->deactivate_object(m_servantId);
        } catch (const CORBA::Exception&) { }
        m_servant->_remove_ref();
        return RTC::RTC_OK;
    }

    SDOPackage::Configuration_ptr get_configuration() override
    {
        return SDOPackage::Configuration::_duplicate(m_ref);
    }

private:
    int m_gain = 0;
    int m_shownGain = -1;
    ActivateToApplyConfiguration* m_servant = nullptr;
    PortableServer::ObjectId_var m_servantId;
    SDOPackage::Configuration_var m_ref;
};

const char* const kConfDefaults[] = {"gain", "1", nullptr};

} // namespace

int main(int argc, char** argv)
{
    return standin::run<StandinConfig>(argc, argv, "StandinConfig", kConfDefaults);
}
