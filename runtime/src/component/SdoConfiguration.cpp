#include "component/SdoConfiguration.h"

#include "coil/Log.h"
#include "component/NVList.h"

#include <sstream>

namespace SDOPackage {

namespace {

// A configuration value as text: strings as they are, numbers printed.
bool anyToText(const CORBA::Any& value, std::string& text)
{
    const char* str = nullptr;
    if (value >>= str) {
        text = str;
        return true;
    }
    std::ostringstream out;
    CORBA::Long l;
    CORBA::ULong ul;
    CORBA::Short s;
    CORBA::UShort us;
    CORBA::Double d;
    CORBA::Float f;
    CORBA::LongLong ll;
    if (value >>= l)
        out << l;
    else if (value >>= ul)
        out << ul;
    else if (value >>= s)
        out << s;
    else if (value >>= us)
        out << us;
    else if (value >>= ll)
        out << ll;
    else if (value >>= d)
        out << d;
    else if (value >>= f)
        out << f;
    else
        return false;
    text = out.str();
    return true;
}

coil::Properties toProperties(const NVList& list, std::string& bad_name)
{
    coil::Properties values;
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        std::string text;
        if (!anyToText(list[i].value, text)) {
            bad_name = list[i].name.in();
            continue;
        }
        values.setProperty(list[i].name.in(), text);
    }
    return values;
}

} // namespace

void Configuration_impl::refuseUndeclared(const coil::Properties& values, const char* what) const
{
    std::string refusal = m_config.refusalOf(values);
    if (refusal.empty())
        return;
    RTC::log::warn(what + std::string(" refused: ") + refusal);
    throw InvalidParameter(refusal.c_str());
}

Configuration_impl::Configuration_impl(RTC::ConfigAdmin& config, std::function<void()> changed)
    : m_config(config)
    , m_changed(std::move(changed))
{ }

CORBA::Boolean Configuration_impl::set_device_profile(const DeviceProfile&)
{
    throw NotAvailable("device profiles are not supported");
}

CORBA::Boolean Configuration_impl::add_service_profile(const ServiceProfile&)
{
    throw NotAvailable("SDO services are not supported");
}

CORBA::Boolean Configuration_impl::add_organization(Organization_ptr)
{
    throw NotAvailable("organizations are not supported");
}

CORBA::Boolean Configuration_impl::remove_service_profile(const char*)
{
    throw NotAvailable("SDO services are not supported");
}

CORBA::Boolean Configuration_impl::remove_organization(const char*)
{
    throw NotAvailable("organizations are not supported");
}

ParameterList* Configuration_impl::get_configuration_parameters()
{
    return new ParameterList;
}

NVList* Configuration_impl::get_configuration_parameter_values()
{
    NVList_var list = new NVList;
    RTC::toNVList(list.inout(), m_config.getSet(m_config.activeSetId()));
    return list._retn();
}

CORBA::Any* Configuration_impl::get_configuration_parameter_value(const char* name)
{
    coil::Properties active = m_config.getSet(m_config.activeSetId());
    if (name == nullptr || !active.hasKey(name))
        throw InvalidParameter("no such configuration parameter");
    CORBA::Any_var value = new CORBA::Any;
    value.inout() <<= active.getProperty(name).c_str();
    return value._retn();
}

CORBA::Boolean Configuration_impl::set_configuration_parameter(const char* name,
                                                               const CORBA::Any& value)
{
    std::string text;
    if (name == nullptr || name[0] == '\0' || !anyToText(value, text))
        throw InvalidParameter("expected a parameter name and a string or number");
    coil::Properties values;
    values.setProperty(name, text);
    refuseUndeclared(values, "set_configuration_parameter");
    return changedIf(m_config.setSetValues(m_config.activeSetId(), values));
}

ConfigurationSet* Configuration_impl::toSet(const std::string& id) const
{
    ConfigurationSet_var set = new ConfigurationSet;
    set->id = id.c_str();
    set->description = "";
    RTC::toNVList(set->configuration_data, m_config.getSet(id));
    return set._retn();
}

ConfigurationSetList* Configuration_impl::get_configuration_sets()
{
    std::vector<std::string> ids = m_config.setIds();
    ConfigurationSetList_var list = new ConfigurationSetList;
    list->length(static_cast<CORBA::ULong>(ids.size()));
    for (CORBA::ULong i = 0; i < list->length(); ++i) {
        ConfigurationSet_var set = toSet(ids[i]);
        list[i] = set.in();
    }
    return list._retn();
}

ConfigurationSet* Configuration_impl::get_configuration_set(const char* config_id)
{
    if (config_id == nullptr || !m_config.haveSet(config_id))
        throw InternalError("no such configuration set");
    return toSet(config_id);
}

CORBA::Boolean
Configuration_impl::set_configuration_set_values(const ConfigurationSet& configuration_set)
{
    std::string bad_name;
    coil::Properties values = toProperties(configuration_set.configuration_data, bad_name);
    if (!bad_name.empty())
        throw InvalidParameter(
            ("value of " + bad_name + " is neither a string nor a number").c_str());
    if (!m_config.haveSet(configuration_set.id.in()))
        throw InvalidParameter("no such configuration set");
    refuseUndeclared(values, "set_configuration_set_values");
    return changedIf(m_config.setSetValues(configuration_set.id.in(), values));
}

ConfigurationSet* Configuration_impl::get_active_configuration_set()
{
    return toSet(m_config.activeSetId());
}

CORBA::Boolean Configuration_impl::add_configuration_set(const ConfigurationSet& configuration_set)
{
    std::string bad_name;
    coil::Properties values = toProperties(configuration_set.configuration_data, bad_name);
    if (!bad_name.empty())
        throw InvalidParameter(
            ("value of " + bad_name + " is neither a string nor a number").c_str());
    // New sets hold only declared parameters with values that convert, and
    // their number is bounded.
    refuseUndeclared(values, "add_configuration_set");
    if (m_config.setIds().size() >= RTC::ConfigAdmin::kMaxSets &&
        !m_config.haveSet(configuration_set.id.in())) {
        RTC::log::warn("add_configuration_set refused: a component keeps at most " +
                       std::to_string(RTC::ConfigAdmin::kMaxSets) + " configuration sets");
        return false;
    }
    return changedIf(m_config.addSet(configuration_set.id.in(), values));
}

CORBA::Boolean Configuration_impl::remove_configuration_set(const char* config_id)
{
    if (config_id == nullptr)
        throw InvalidParameter("no configuration set named");
    return changedIf(m_config.removeSet(config_id));
}

CORBA::Boolean Configuration_impl::activate_configuration_set(const char* config_id)
{
    if (config_id == nullptr || !m_config.haveSet(config_id))
        throw InvalidParameter("no such configuration set");
    return changedIf(m_config.activateSet(config_id));
}

CORBA::Boolean Configuration_impl::changedIf(bool took) const
{
    if (took && m_changed)
        m_changed();
    return took;
}

} // namespace SDOPackage
