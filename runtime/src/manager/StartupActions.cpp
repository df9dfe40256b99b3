// What the manager does once the module init procedure has created the
// components: manager.components.preconnect and .preactivation.
#include "manager/ManagerImpl.h"

#include "coil/Log.h"
#include "manager/ManagerConfig.h"
#include "component/NVList.h"

namespace RTC {

RTObject_impl* Manager::Impl::findComponent(const std::string& instance_name)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& hosted : components)
        if (hosted.component->getInstanceName() == instance_name)
            return hosted.component;
    return nullptr;
}

// A port of a component in this process, named "Comp0.port".
RTC::PortService_ptr Manager::Impl::findPort(const std::string& port_name)
{
    RTObject_impl* comp = findComponent(port_name.substr(0, port_name.find('.')));
    if (comp == nullptr)
        return RTC::PortService::_nil();
    RTC::PortServiceList_var ports = comp->get_ports();
    for (CORBA::ULong i = 0; i < ports->length(); ++i) {
        RTC::PortProfile_var profile = ports[i]->get_port_profile();
        if (port_name == profile->name.in())
            return RTC::PortService::_duplicate(ports[i]);
    }
    return RTC::PortService::_nil();
}

void Manager::Impl::preConnect()
{
    std::vector<std::string> problems;
    auto connections =
        parsePreConnections(config.getProperty("manager.components.preconnect"), problems);
    for (const auto& problem : problems)
        log::warn(problem);
    for (const auto& connection : connections) {
        RTC::PortService_var out = findPort(connection.outPort);
        RTC::PortService_var in = findPort(connection.inPort);
        const std::string name = connection.outPort + ":" + connection.inPort;
        if (CORBA::is_nil(out) || CORBA::is_nil(in)) {
            log::error("preconnect " + name +
                       ": both ports must belong to components of this process");
            continue;
        }
        coil::Properties properties;
        properties.setProperty("dataport.interface_type", "corba_cdr");
        properties.setProperty("dataport.dataflow_type", "push");
        properties.setProperty("dataport.subscription_type", "flush");
        properties.merge(connection.properties);
        RTC::ConnectorProfile profile;
        profile.name = name.c_str();
        profile.connector_id = "";
        profile.ports.length(2);
        profile.ports[0] = RTC::PortService::_duplicate(out);
        profile.ports[1] = RTC::PortService::_duplicate(in);
        toNVList(profile.properties, properties);
        try {
            RTC::ReturnCode_t result = out->connect(profile);
            if (result != RTC::RTC_OK)
                log::error("preconnect " + name + " failed (return code " + std::to_string(result) +
                           ")");
            else
                log::info("preconnect " + name + " connected");
        } catch (const CORBA::Exception& e) {
            log::error("preconnect " + name + " failed (" + e._name() + ")");
        }
    }
}

void Manager::Impl::preActivate()
{
    for (const auto& name : parseNameList(config.getProperty("manager.components.preactivation"))) {
        RTObject_impl* comp = findComponent(name);
        if (comp == nullptr) {
            log::error("preactivation: no component " + name + " in this process");
            continue;
        }
        if (comp->activate(0) != RTC::RTC_OK)
            log::error("preactivation: activating " + name + " failed");
    }
}

} // namespace RTC
