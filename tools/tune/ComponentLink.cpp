#include "ComponentLink.h"

#include <rtm/idl/SDOPackageSkel.h>

namespace tune {

namespace {

std::map<std::string, std::string> setValues(SDOPackage::Configuration_ptr config, const char* id)
{
    try {
        SDOPackage::ConfigurationSet_var set = config->get_configuration_set(id);
        return toMap(set->configuration_data);
    } catch (const CORBA::Exception&) {
        return {}; // a component without the set declares nothing there
    }
}

} // namespace

std::map<std::string, std::string> toMap(const SDOPackage::NVList& list)
{
    std::map<std::string, std::string> map;
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        map[list[i].name.in()] = client::anyText(list[i].value);
    return map;
}

ComponentLink::ComponentLink(client::Client& client, std::string spec)
    : m_client(client)
    , m_spec(std::move(spec))
{ }

RTC::RTObject_ptr ComponentLink::component()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (CORBA::is_nil(m_component))
        m_component = m_client.resolveComponent(m_spec);
    return RTC::RTObject::_duplicate(m_component);
}

void ComponentLink::forget()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_component = RTC::RTObject::_nil();
}

template <class Call>
auto ComponentLink::withComponent(Call call)
{
    RTC::RTObject_var comp = component();
    try {
        return call(comp.in());
    } catch (const CORBA::TRANSIENT&) {
    } catch (const CORBA::OBJECT_NOT_EXIST&) {
    } catch (const CORBA::COMM_FAILURE&) { }
    forget();
    comp = component();
    return call(comp.in());
}

ComponentDescription ComponentLink::describe()
{
    try {
        return withComponent([&](RTC::RTObject_ptr comp) {
            RTC::ComponentProfile_var profile = comp->get_component_profile();
            SDOPackage::Configuration_var config = comp->get_configuration();
            SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
            ComponentDescription description;
            description.instanceName = profile->instance_name.in();
            description.typeName = profile->type_name.in();
            std::vector<std::string> names;
            for (CORBA::ULong i = 0; i < active->configuration_data.length(); ++i)
                names.push_back(active->configuration_data[i].name.in());
            description.controls =
                declareControls(names, toMap(profile->properties), setValues(config, "__widget__"),
                                setValues(config, "__constraints__"));
            return description;
        });
    } catch (const CORBA::Exception& e) {
        forget();
        throw client::Error("cannot read the profile of " + m_spec + " (" +
                            client::exceptionText(e) + ")");
    }
}

ComponentStatus ComponentLink::status()
{
    ComponentStatus status;
    try {
        withComponent([&](RTC::RTObject_ptr comp) {
            status.values.clear();
            RTC::ExecutionContext_var context = m_client.ownContext(comp);
            status.state = client::stateName(context->get_component_state(comp));
            SDOPackage::Configuration_var config = comp->get_configuration();
            SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
            status.setId = active->id.in();
            for (CORBA::ULong i = 0; i < active->configuration_data.length(); ++i)
                status.values.emplace_back(active->configuration_data[i].name.in(),
                                           client::anyText(active->configuration_data[i].value));
            return 0;
        });
    } catch (const CORBA::Exception& e) {
        forget();
        status.state = "UNREACHABLE";
        status.problem = m_spec + " does not answer (" + client::exceptionText(e) + ")";
    } catch (const client::Error& e) {
        forget();
        status.state = "UNREACHABLE";
        status.problem = e.what();
    }
    return status;
}

std::string ComponentLink::apply(const ParameterValues& values, ParameterValues& reported)
{
    reported.clear();
    try {
        return withComponent([&](RTC::RTObject_ptr comp) -> std::string {
            reported.clear();
            SDOPackage::Configuration_var config = comp->get_configuration();
            SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
            SDOPackage::ConfigurationSet change;
            change.id = active->id;
            change.description = active->description;
            change.configuration_data.length(static_cast<CORBA::ULong>(values.size()));
            for (CORBA::ULong i = 0; i < values.size(); ++i) {
                change.configuration_data[i].name = values[i].first.c_str();
                change.configuration_data[i].value <<= values[i].second.c_str();
            }
            if (!config->set_configuration_set_values(change))
                return m_spec + " refused the values";
            // The set's values reach the component when the set is activated.
            if (!config->activate_configuration_set(active->id))
                return m_spec + " did not activate the configuration set " +
                    std::string(active->id.in());
            SDOPackage::ConfigurationSet_var now = config->get_active_configuration_set();
            std::map<std::string, std::string> current = toMap(now->configuration_data);
            for (const auto& value : values)
                reported.emplace_back(value.first, current[value.first]);
            return "";
        });
    } catch (const SDOPackage::InvalidParameter& e) {
        return m_spec + " refused the values (" + std::string(e.description.in()) + ")";
    } catch (const CORBA::Exception& e) {
        forget();
        return "cannot change the configuration of " + m_spec + " (" + client::exceptionText(e) +
            ")";
    } catch (const client::Error& e) {
        forget();
        return e.what();
    }
}

std::string ComponentLink::change(StateChange change)
{
    const char* verb = change == StateChange::Activate ? "activate"
        : change == StateChange::Deactivate            ? "deactivate"
                                                       : "reset";
    try {
        return withComponent([&](RTC::RTObject_ptr comp) -> std::string {
            RTC::ExecutionContext_var context = m_client.ownContext(comp);
            RTC::ReturnCode_t result = change == StateChange::Activate
                ? context->activate_component(comp)
                : change == StateChange::Deactivate ? context->deactivate_component(comp)
                                                    : context->reset_component(comp);
            if (result != RTC::RTC_OK)
                return std::string("cannot ") + verb + " " + m_spec + ": " +
                    client::returnCodeName(result) + " (state " +
                    client::stateName(context->get_component_state(comp)) + ")";
            return "";
        });
    } catch (const CORBA::Exception& e) {
        forget();
        return std::string("cannot ") + verb + " " + m_spec + " (" + client::exceptionText(e) + ")";
    } catch (const client::Error& e) {
        forget();
        return e.what();
    }
}

} // namespace tune
