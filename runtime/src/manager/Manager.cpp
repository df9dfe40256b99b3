// The manager: start-up from the command line, the ORB, signals, the run
// loop that finalizes components on exit requests and at shutdown.
#include "manager/ManagerImpl.h"

#include "coil/Log.h"
#include "manager/ManagerConfig.h"
#include "naming/NamingUpdate.h"
#include "manager/OrbStartup.h"
#include "manager/StopWatchdog.h"

#include <algorithm>
#include <atomic>
#include <coil/stringutil.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

namespace RTC {

namespace {
Manager* theManager = nullptr;

// A stop (a signal, the last component's exit) ends the process within 2 s
// whatever its peers do: each naming call then waits this long at most, and
// the watchdog ends what is still running at the limit.
constexpr CORBA::ULong kStopNamingCallMs = 500;
constexpr std::chrono::milliseconds kStopLimit{1800};
// How soon the names are checked again after a check or a bind that failed.
constexpr std::chrono::milliseconds kNamingRetry{1000};

// Set by a second signal: the stop that ends meanwhile exits 1 as well,
// not 0 under the signal thread's feet.
std::atomic<bool> secondSignal{false};
} // namespace

Manager::Manager()
    : m_impl(new Impl)
{ }

Manager::~Manager()
{
    m_impl->stopNamingUpdates();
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
    if (command_line.help) {
        std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "program";
        std::fputs(usageText(program.substr(program.rfind('/') + 1)).c_str(), stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    std::vector<std::string> problems = command_line.problems;
    std::string refused;
    impl.config =
        loadManagerConfig(command_line, problems, &impl.configFile, &impl.programKeys, &refused);
    if (!refused.empty()) {
        log::error(refused);
        std::exit(1);
    }
    impl.orbOptions = command_line.orbOptions;
    for (const auto& problem : log::configure(impl.config, static_cast<long>(getpid())))
        problems.push_back(problem);
    for (const auto& problem : problems)
        log::warn(problem);
    log::debug(impl.configFile.empty()
                   ? std::string("no configuration file found; using the defaults")
                   : "configuration from " + impl.configFile);
    impl.tls = startTlsOrExit(impl.config, command_line.overrides);

    impl.initOrb();

    std::thread([signals] {
        int signal_number = 0;
        sigwait(&signals, &signal_number);
        log::info(std::string("signal ") + (signal_number == SIGINT ? "SIGINT" : "SIGTERM") +
                  ": shutting down");
        armStopWatchdog(kStopLimit);
        theManager->terminate();
        // A second signal while the components finalize ends the process at once.
        sigwait(&signals, &signal_number);
        secondSignal = true;
        log::error("second signal during shutdown: exiting without finalizing");
        std::_Exit(1);
    }).detach();
    return theManager;
}

void Manager::Impl::initOrb()
{
    std::vector<std::string> args = orbArguments(config);
    // The data ports and the stop bound their calls per thread; omniORB
    // honours that only when asked to.
    args.insert(args.begin(), {"-ORBsupportPerThreadTimeOut", "1"});
    args.insert(args.end(), orbOptions.begin(), orbOptions.end());
    startOrbOrExit(
        tls::orbArguments(tls, args), config, orbOptions, orb, poa,
        [this] { tls::guardChanges(tls); },
        tls.password.empty() ? std::vector<std::string>{} : std::vector<std::string>{tls.password});
    poaManager = poa->the_POAManager();
    if (coil::toBool(config.getProperty("naming.enable"), "YES", "NO", true)) {
        std::vector<std::string> locations;
        for (const auto& location : nameServiceLocations(config))
            locations.push_back(tls::reachableLocation(tls, location));
        naming.reset(new NamingBinder(orb, locations));
        startNamingUpdates();
    }
}

void Manager::Impl::startNamingUpdates()
{
    std::vector<std::string> problems;
    NamingUpdateSettings settings = namingUpdateSettings(config, problems);
    for (const auto& problem : problems)
        log::warn(problem);
    if (!settings.enabled)
        return;
    // A failed bind wakes the checks; after a check that did not settle
    // everything the next comes after kNamingRetry, not a whole interval, so
    // names are back within one interval of the service's return.
    naming->onTrouble([this] {
        std::lock_guard<std::mutex> lock(mutex);
        namingTrouble = true;
        namingWake.notify_all();
    });
    namingUpdater = std::thread([this, settings] {
        std::unique_lock<std::mutex> lock(mutex);
        bool settled = true;
        while (true) {
            const auto wait =
                settled ? settings.interval : std::min(settings.interval, kNamingRetry);
            namingWake.wait_for(lock, wait, [this] { return namingStop || namingTrouble; });
            if (namingStop)
                break;
            if (namingTrouble) {
                namingTrouble = false;
                settled = false;
                continue;
            }
            lock.unlock();
            settled = naming->refresh(settings.rebind);
            lock.lock();
        }
        namingUpdaterDone = true;
        namingWake.notify_all();
    });
}

void Manager::Impl::stopNamingUpdates()
{
    if (!namingUpdater.joinable())
        return;
    bool done;
    {
        std::unique_lock<std::mutex> lock(mutex);
        namingStop = true;
        namingWake.notify_all();
        // A check waiting on a naming service that does not answer is not
        // waited for beyond one call; the process ends around it.
        done = namingWake.wait_for(lock, std::chrono::milliseconds(kStopNamingCallMs),
                                   [this] { return namingUpdaterDone; });
    }
    if (done)
        namingUpdater.join();
    else
        namingUpdater.detach();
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

void Manager::declareSettingKey(const std::string& pattern)
{
    m_impl->declaredKeys.push_back({pattern, KeyUse::Read, KeyValue::Text});
}

void Manager::declareYesNoSetting(const std::string& key, bool default_value)
{
    m_impl->declaredKeys.push_back(
        {key, KeyUse::Read, KeyValue::YesNo, default_value ? "YES" : "NO"});
}

bool Manager::activateManager()
{
    try {
        m_impl->poaManager->activate();
    } catch (const CORBA::Exception& e) {
        log::error(std::string("cannot activate the POA manager: ") + e._name());
        return false;
    }
    m_impl->preloadModules(*this);
    if (m_impl->moduleInit != nullptr)
        m_impl->moduleInit(this);
    for (const auto& line : checkKeys(m_impl->programKeys, m_impl->declaredKeys))
        log::warn(line);
    m_impl->programKeys.clear();
    m_impl->precreate(*this);
    m_impl->preConnect();
    m_impl->preActivate();
    return true;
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
        const bool ending = none_left &&
            coil::toBool(config.getProperty("manager.shutdown_on_nortcs"), "YES", "NO", true);
        lock.unlock();
        if (ending)
            beginStop();
        if (found)
            finalize(hosted);
        lock.lock();
        if (ending)
            break;
    }
    lock.unlock();
    shutdown();
    if (secondSignal)
        std::_Exit(1);
}

void Manager::Impl::beginStop()
{
    armStopWatchdog(kStopLimit);
    if (naming)
        naming->boundCalls(kStopNamingCallMs);
}

void Manager::Impl::finalize(Hosted& hosted)
{
    std::string name = hosted.component->getInstanceName();
    noteStopStep("unbinding names");
    if (naming)
        for (const auto& path : hosted.namingPaths)
            naming->unbind(path);
    noteStopStep("finalizing a component");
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
    if (naming)
        naming->boundCalls(kStopNamingCallMs);
    // No name may come back while the components leave.
    noteStopStep("ending the naming checks");
    stopNamingUpdates();
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
        finalize(*it);
    noteStopStep("shutting the ORB down");
    try {
        orb->shutdown(true);
        orb->destroy();
    } catch (const CORBA::Exception& e) {
        log::error(std::string("ORB shutdown: ") + e._name());
    }
}

bool Manager::registerFactory(coil::Properties& profile, RtcNewFunc new_func,
                              RtcDeleteFunc delete_func)
{
    const std::string type_name =
        profile.getProperty("type_name", profile.getProperty("implementation_id"));
    if (type_name.empty() || new_func == nullptr || delete_func == nullptr) {
        log::error(
            "registerFactory: the profile needs a type_name, and both procedures are needed");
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
