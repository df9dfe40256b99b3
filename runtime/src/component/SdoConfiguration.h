// The SDO Configuration interface of a component: its configuration sets
// as NVLists of strings. Changes go into the ConfigAdmin; the execution
// context applies them to the bound variables between cycles.
#pragma once

#include <rtm/ConfigAdmin.h>
#include <rtm/idl/SDOPackageSkel.h>

#include <functional>

namespace SDOPackage {

class Configuration_impl : public virtual POA_SDOPackage::Configuration,
                           public virtual PortableServer::RefCountServantBase {
public:
    // changed runs after every change that took (on the ORB thread): the
    // component's wake, so a resting cycle applies it at once.
    Configuration_impl(RTC::ConfigAdmin& config, std::function<void()> changed);

    CORBA::Boolean set_device_profile(const DeviceProfile& dProfile) override;
    CORBA::Boolean add_service_profile(const ServiceProfile& sProfile) override;
    CORBA::Boolean add_organization(Organization_ptr organization_object) override;
    CORBA::Boolean remove_service_profile(const char* id) override;
    CORBA::Boolean remove_organization(const char* organization_id) override;
    ParameterList* get_configuration_parameters() override;
    NVList* get_configuration_parameter_values() override;
    CORBA::Any* get_configuration_parameter_value(const char* name) override;
    CORBA::Boolean set_configuration_parameter(const char* name, const CORBA::Any& value) override;
    ConfigurationSetList* get_configuration_sets() override;
    ConfigurationSet* get_configuration_set(const char* config_id) override;
    CORBA::Boolean set_configuration_set_values(const ConfigurationSet& configuration_set) override;
    ConfigurationSet* get_active_configuration_set() override;
    CORBA::Boolean add_configuration_set(const ConfigurationSet& configuration_set) override;
    CORBA::Boolean remove_configuration_set(const char* config_id) override;
    CORBA::Boolean activate_configuration_set(const char* config_id) override;

private:
    ConfigurationSet* toSet(const std::string& id) const;
    // Throws InvalidParameter, after one line, for names no parameter is
    // bound to or values that do not convert.
    void refuseUndeclared(const coil::Properties& values, const char* what) const;

    // The result of a change, after telling the component when it took.
    CORBA::Boolean changedIf(bool took) const;

    RTC::ConfigAdmin& m_config;
    std::function<void()> m_changed;
};

} // namespace SDOPackage
