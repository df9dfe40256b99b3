#include <rtm/Manager.h>
#include <rtm/RTObject.h>

#include "Log.h"
#include "ManagerConfig.h"
#include "NamingBinder.h"

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace RTC {

namespace {

struct Factory {
    coil::Properties profile;
    RtcNewFunc create;
    RtcDeleteFunc destroy;
};

struct Hosted {
    RTObject_impl* component;
    std::string typeName;
    RtcDeleteFunc destroy;
    std::vector<std::string> namingPaths;
};

Manager* theManager = nullptr;

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

} // namespace

struct Manager::Impl {
    coil::Properties config;
    std::vector<std::string> orbOptions;
    CORBA::ORB_var orb;
    PortableServer::POA_var poa;
    PortableServer::POAManager_var poaManager;
    ModuleInitProc moduleInit = nullptr;
    std::unique_ptr<NamingBinder> naming;

    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::string, Factory> factories;
    std::vector<Hosted> components;
    std::deque<RTObject_impl*> exitRequests;
    bool terminateRequested = false;
    bool shutDown = false;
    std::thread background;

    void initOrb();
    RTObject_impl* findComponent(const std::string& instance_name);
    RTC::PortService_ptr findPort(const std::string& port_name);
    void preConnect();
    void preActivate();
    void serve();
    void finalize(Hosted& hosted);
    void shutdown();
    std::string instanceNameFor(const std::string& type_name);
};

Manager::Manager() : m_impl(new Impl)
{
}

Manager::~Manager()
{
    if (m_impl->background.joinable())
        m_impl->background.join();
}

Manager* Manager::init(int argc, char** argv)
{
    if (theManager != nullptr)
        return theManager;

    // SIGINT and SIGTERM are taken by one thread below; blocking them here,
    // before the ORB starts its threads, keeps every other thread out.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    theManager = new Manager();
    Impl& impl = *theManager->m_impl;

    CommandLine command_line = parseCommandLine(argc, argv);
    std::vector<std::string> problems = command_line.problems;
    impl.config = loadManagerConfig(command_line, problems);
    impl.orbOptions = command_line.orbOptions;
    log::setInfoEnabled(isYes(impl.config.getProperty("logger.enable")));
    for (const auto& problem : problems)
        log::error(problem);

    impl.initOrb();

    std::thread([signals] {
        int signal_number = 0;
        sigwait(&signals, &signal_number);
        log::info(std::string("signal ") + (signal_number == SIGINT ? "SIGINT" : "SIGTERM") +
                  ": shutting down");
        theManager->terminate();
        // A second signal while the components finalize ends the process at once.
        sigwait(&signals, &signal_number);
        log::error("second signal during shutdown: exiting without finalizing");
        std::_Exit(1);
    }).detach();
    return theManager;
}

void Manager::Impl::initOrb()
{
    std::vector<std::string> args = orbArguments(config);
    args.insert(args.end(), orbOptions.begin(), orbOptions.end());
    std::vector<char*> argv;
    static std::string program = "rtm";
    argv.push_back(&program[0]);
    for (auto& arg : args)
        argv.push_back(&arg[0]);
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    orb = CORBA::ORB_init(argc, argv.data());
    CORBA::Object_var obj = orb->resolve_initial_references("RootPOA");
    poa = PortableServer::POA::_narrow(obj);
    poaManager = poa->the_POAManager();
    if (isYes(config.getProperty("naming.enable")))
        naming.reset(new NamingBinder(orb, nameServiceLocations(config)));
}

Manager& Manager::instance()
{
    if (theManager == nullptr) {
        // Components made without init() (tests of a single class) still get
        // an ORB with the default settings.
        static char program[] = "rtm";
        char* argv[] = {program, nullptr};
        init(1, argv);
    }
    return *theManager;
}

void Manager::setModuleInitProc(ModuleInitProc proc)
{
    m_impl->moduleInit = proc;
}

bool Manager::activateManager()
{
    try {
        m_impl->poaManager->activate();
    } catch (const CORBA::Exception& e) {
        log::error(std::string("cannot activate the POA manager: ") + e._name());
        return false;
    }
    if (m_impl->moduleInit != nullptr)
        m_impl->moduleInit(this);
    m_impl->preConnect();
    m_impl->preActivate();
    return true;
}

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
    auto connections = parsePreConnections(config.getProperty("manager.components.preconnect"), problems);
    for (const auto& problem : problems)
        log::error(problem);
    for (const auto& connection : connections) {
        RTC::PortService_var out = findPort(connection.outPort);
        RTC::PortService_var in = findPort(connection.inPort);
        const std::string name = connection.outPort + ":" + connection.inPort;
        if (CORBA::is_nil(out) || CORBA::is_nil(in)) {
            log::error("preconnect " + name + ": both ports must belong to components of this process");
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
        std::vector<std::string> keys = properties.propertyNames();
        profile.properties.length(static_cast<CORBA::ULong>(keys.size()));
        for (CORBA::ULong i = 0; i < profile.properties.length(); ++i) {
            profile.properties[i].name = keys[i].c_str();
            profile.properties[i].value <<= properties.getProperty(keys[i]).c_str();
        }
        try {
            RTC::ReturnCode_t result = out->connect(profile);
            if (result != RTC::RTC_OK)
                log::error("preconnect " + name + " failed (return code " + std::to_string(result) + ")");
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

void Manager::runManager(bool no_block)
{
    if (no_block) {
        if (!m_impl->background.joinable())
            m_impl->background = std::thread([this] { m_impl->serve(); });
        return;
    }
    m_impl->serve();
}

void Manager::terminate()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->terminateRequested = true;
    }
    m_impl->wake.notify_all();
}

void Manager::requestComponentExit(RTObject_impl* comp)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->exitRequests.push_back(comp);
    }
    m_impl->wake.notify_all();
}

void Manager::Impl::serve()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return terminateRequested || !exitRequests.empty(); });
        if (terminateRequested)
            break;
        RTObject_impl* leaving = exitRequests.front();
        exitRequests.pop_front();
        Hosted hosted{};
        bool found = false;
        for (auto it = components.begin(); it != components.end(); ++it) {
            if (it->component == leaving) {
                hosted = *it;
                components.erase(it);
                found = true;
                break;
            }
        }
        bool none_left = components.empty();
        lock.unlock();
        if (found)
            finalize(hosted);
        lock.lock();
        if (none_left && isYes(config.getProperty("manager.shutdown_on_nortcs")))
            break;
    }
    lock.unlock();
    shutdown();
}

void Manager::Impl::finalize(Hosted& hosted)
{
    std::string name = hosted.component->getInstanceName();
    if (naming)
        for (const auto& path : hosted.namingPaths)
            naming->unbind(path);
    hosted.component->finalizeComponent();
    hosted.destroy(hosted.component);
    log::info(name + " finalized");
}

void Manager::Impl::shutdown()
{
    std::vector<Hosted> leaving;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (shutDown)
            return;
        shutDown = true;
        leaving.swap(components);
    }
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
        finalize(*it);
    try {
        orb->shutdown(true);
        orb->destroy();
    } catch (const CORBA::Exception& e) {
        log::error(std::string("ORB shutdown: ") + e._name());
    }
}

bool Manager::registerFactory(coil::Properties& profile, RtcNewFunc new_func, RtcDeleteFunc delete_func)
{
    const std::string type_name = profile.getProperty("type_name", profile.getProperty("implementation_id"));
    if (type_name.empty() || new_func == nullptr || delete_func == nullptr) {
        log::error("registerFactory: the profile needs a type_name, and both procedures are needed");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->factories.count(type_name) != 0)
        return false;
    m_impl->factories[type_name] = Factory{profile, new_func, delete_func};
    const std::string& id = profile.getProperty("implementation_id");
    if (!id.empty() && id != type_name && m_impl->factories.count(id) == 0)
        m_impl->factories[id] = Factory{profile, new_func, delete_func};
    return true;
}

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
            log::error("createComponent: max_instance \"" + max_text + "\" of " + type_name +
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
    std::string config_path = componentConfigFile(factory.profile, m_impl->config, instance_name);
    if (!config_path.empty()) {
        std::ifstream in(config_path);
        if (in)
            config_file.load(in);
        else
            log::error(instance_name + ": cannot read config file \"" + config_path + "\"; using the profile's values");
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

    double rate = 0.0;
    std::string rate_text = properties.getProperty("exec_cxt.periodic.rate",
                                                   m_impl->config.getProperty("exec_cxt.periodic.rate"));
    if (!coil::stringTo(rate, rate_text.c_str()) || !(rate > 0.0)) {
        if (!rate_text.empty())
            log::error(instance_name + ": exec_cxt.periodic.rate \"" + rate_text + "\" is not a positive number; using 1000 Hz");
        rate = 1000.0;
    }
    comp->startExecutionContext(rate);

    Hosted hosted{comp, type_name, factory.destroy, {}};
    RTObject_var ref = comp->getObjRef();
    if (m_impl->naming) {
        hosted.namingPaths = namingPaths(m_impl->config.getProperty("naming.formats"), properties, hostName(),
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

std::vector<RTObject_impl*> Manager::getComponents()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    std::vector<RTObject_impl*> list;
    for (const auto& hosted : m_impl->components)
        list.push_back(hosted.component);
    return list;
}

CORBA::ORB_ptr Manager::getORB()
{
    return CORBA::ORB::_duplicate(m_impl->orb);
}

PortableServer::POA_ptr Manager::getPOA()
{
    return PortableServer::POA::_duplicate(m_impl->poa);
}

PortableServer::POAManager_ptr Manager::getPOAManager()
{
    return PortableServer::POAManager::_duplicate(m_impl->poaManager);
}

coil::Properties& Manager::getConfig()
{
    return m_impl->config;
}

} // namespace RTC
