// Manager::createComponent: a new instance of a registered type, named,
// configured, initialized, given its execution context and bound in the
// naming services.
#include "manager/ManagerImpl.h"

#include "ec/ExecutionRate.h"
#include "coil/Log.h"
#include "manager/ManagerConfig.h"
#include <coil/LoggedValue.h>

#include <fstream>
#include <unistd.h>

namespace RTC {

namespace {

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

// exec_cxt.periodic.type: the periodic context, or the one driven by tick().
bool externallyTriggered(const std::string& instance_name, const std::string& type)
{
    if (type.empty() || type == "PeriodicExecutionContext")
        return false;
    if (type == "ExtTrigExecutionContext")
        return true;
    log::warn(instance_name + ": exec_cxt.periodic.type \"" + coil::loggedValue(type) +
              "\" is not available on this runtime (PeriodicExecutionContext or "
              "ExtTrigExecutionContext); using PeriodicExecutionContext");
    return false;
}

} // namespace

std::string Manager::Impl::instanceNameFor(const std::string& type_name)
{
    for (unsigned number = 0;; ++number) {
        std::string candidate = type_name + std::to_string(number);
        bool taken = false;
        for (const auto& hosted : components)
            if (hosted.component->getInstanceName() == candidate)
                taken = true;
        if (!taken)
            return candidate;
    }
}

RTObject_impl* Manager::createComponent(const char* comp_args)
{
    std::string args = comp_args ? comp_args : "";
    std::string type_name = args.substr(0, args.find('?'));
    Factory factory;
    std::string instance_name;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        auto found = m_impl->factories.find(type_name);
        if (found == m_impl->factories.end()) {
            log::error("createComponent: no factory for type \"" + type_name + "\"");
            return nullptr;
        }
        factory = found->second;
        long max_instance = 0;
        std::string max_text = factory.profile.getProperty("max_instance");
        if (!max_text.empty() && !coil::stringTo(max_instance, max_text.c_str()))
            log::warn("createComponent: max_instance \"" + max_text + "\" of " + type_name +
                      " is not a number; no limit applies");
        long alive = 0;
        for (const auto& hosted : m_impl->components)
            if (hosted.typeName == type_name)
                ++alive;
        if (max_instance > 0 && alive >= max_instance) {
            log::error("createComponent: " + type_name + " allows " + std::to_string(max_instance) +
                       " instance(s) and has them already");
            return nullptr;
        }
        instance_name = m_impl->instanceNameFor(type_name);
    }

    RTObject_impl* comp = factory.create(this);
    if (comp == nullptr) {
        log::error("createComponent: the factory of " + type_name + " made no component");
        return nullptr;
    }
    try {
        PortableServer::ObjectId_var id = m_impl->poa->activate_object(comp);
        CORBA::Object_var obj = m_impl->poa->id_to_reference(id);
        RTObject_var ref = RTC::RTObject::_narrow(obj);
        comp->setObjRef(ref);
    } catch (const CORBA::Exception& e) {
        log::error("createComponent: cannot activate " + instance_name + ": " + e._name());
        factory.destroy(comp);
        return nullptr;
    }

    coil::Properties config_file;
    std::string config_path = resolveBesideConfig(
        componentConfigFile(factory.profile, m_impl->config, instance_name), m_impl->configFile);
    if (!config_path.empty()) {
        std::ifstream in(config_path);
        if (in)
            config_file.load(in);
        else
            log::warn(instance_name + ": cannot read config file \"" + config_path +
                      "\"; using the profile's values");
    }
    coil::Properties properties =
        mergeComponentProperties(factory.profile, config_file, m_impl->config, instance_name);
    comp->setProperties(properties);
    comp->setInstanceName(instance_name.c_str());

    if (comp->initialize() != RTC_OK) {
        log::error(instance_name + ": onInitialize failed; the component is not created");
        comp->finalizeComponent();
        factory.destroy(comp);
        return nullptr;
    }

    std::string rate_problem;
    double rate =
        rateFromText(properties.getProperty("exec_cxt.periodic.rate",
                                            m_impl->config.getProperty("exec_cxt.periodic.rate")),
                     rate_problem);
    if (!rate_problem.empty())
        log::warn(instance_name + ": " + rate_problem);
    comp->startExecutionContext(
        rate,
        externallyTriggered(
            instance_name,
            properties.getProperty("exec_cxt.periodic.type",
                                   m_impl->config.getProperty("exec_cxt.periodic.type"))));

    Hosted hosted{comp, type_name, factory.destroy, {}};
    RTObject_var ref = comp->getObjRef();
    if (m_impl->naming) {
        hosted.namingPaths =
            namingPaths(m_impl->config.getProperty("naming.formats"), properties, hostName(),
                        static_cast<long>(getpid()), m_impl->config.getProperty("manager.name"));
        for (const auto& path : hosted.namingPaths)
            m_impl->naming->bind(path, ref, instance_name);
    }
    const std::string& ior_file = m_impl->config.getProperty("manager.ior_file");
    if (!ior_file.empty()) {
        CORBA::String_var ior = m_impl->orb->object_to_string(ref);
        std::ofstream out(ior_file, std::ios::app);
        out << ior.in() << '\n';
        if (!out)
            log::error(instance_name + ": cannot write its IOR to \"" + ior_file + "\"");
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->components.push_back(hosted);
    }
    log::info(instance_name + " created");
    return comp;
}

} // namespace RTC
