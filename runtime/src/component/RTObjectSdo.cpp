// The SDO side of a component: identity, device profile and the
// configuration interface; the SDO services, monitoring, organizations and
// status values are not offered and answer empty or with the standard exceptions.
#include <rtm/RTObject.h>

#include "component/SdoConfiguration.h"

namespace RTC {

SDOPackage::OrganizationList* RTObject_impl::get_owned_organizations()
{
    return new SDOPackage::OrganizationList;
}

char* RTObject_impl::get_sdo_id()
{
    return CORBA::string_dup(getInstanceName().c_str());
}

char* RTObject_impl::get_sdo_type()
{
    return CORBA::string_dup(m_properties.getProperty("type_name").c_str());
}

SDOPackage::DeviceProfile* RTObject_impl::get_device_profile()
{
    SDOPackage::DeviceProfile_var profile = new SDOPackage::DeviceProfile;
    profile->device_type = m_properties.getProperty("type_name").c_str();
    profile->manufacturer = m_properties.getProperty("vendor").c_str();
    profile->model = m_properties.getProperty("implementation_id").c_str();
    profile->version = m_properties.getProperty("version").c_str();
    return profile._retn();
}

SDOPackage::ServiceProfileList* RTObject_impl::get_service_profiles()
{
    return new SDOPackage::ServiceProfileList;
}

SDOPackage::ServiceProfile* RTObject_impl::get_service_profile(const char*)
{
    throw SDOPackage::InvalidParameter("this component offers no SDO services");
}

SDOPackage::SDOService_ptr RTObject_impl::get_sdo_service(const char*)
{
    throw SDOPackage::InvalidParameter("this component offers no SDO services");
}

SDOPackage::Configuration_ptr RTObject_impl::get_configuration()
{
    if (CORBA::is_nil(m_sdoConfigRef))
        throw SDOPackage::NotAvailable("the configuration interface is not active");
    return SDOPackage::Configuration::_duplicate(m_sdoConfigRef);
}

SDOPackage::Monitoring_ptr RTObject_impl::get_monitoring()
{
    throw SDOPackage::InterfaceNotImplemented("monitoring is not implemented");
}

SDOPackage::OrganizationList* RTObject_impl::get_organizations()
{
    return new SDOPackage::OrganizationList;
}

SDOPackage::NVList* RTObject_impl::get_status_list()
{
    return new SDOPackage::NVList;
}

CORBA::Any* RTObject_impl::get_status(const char*)
{
    throw SDOPackage::InvalidParameter("this component reports no status values");
}

} // namespace RTC
