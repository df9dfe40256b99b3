// The manager's private state, shared by its source files (start-up and
// shutdown, component creation, start-up connections and activations).
#pragma once

#include <rtm/Manager.h>
#include <rtm/RTObject.h>

#include "manager/ConfigKeys.h"
#include "naming/NamingBinder.h"
#include "tls/TlsStartup.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace RTC {

struct Factory {
    coil::Properties profile;
    RtcNewFunc create;
    RtcDeleteFunc destroy;
};

// A component the manager created, with what it needs to end it.
struct Hosted {
    RTObject_impl* component;
    std::string typeName;
    RtcDeleteFunc destroy;
    std::vector<std::string> namingPaths;
};

struct Manager::Impl {
    coil::Properties config;
    std::string configFile; // the rtc.conf read, "" when none
    std::vector<std::string> orbOptions;
    tls::Settings tls;
    CORBA::ORB_var orb;
    PortableServer::POA_var poa;
    PortableServer::POAManager_var poaManager;
    ModuleInitProc moduleInit = nullptr;
    // Keys of the configuration that are not the runtime's, checked against
    // the program's declared keys once its module init procedure has run.
    std::vector<KeyOrigin> programKeys;
    std::vector<KnownKey> declaredKeys;
    std::unique_ptr<NamingBinder> naming;

    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::string, Factory> factories;
    std::vector<Hosted> components;
    std::deque<RTObject_impl*> exitRequests;
    bool terminateRequested = false;
    bool shutDown = false;
    std::thread background;
    // Checks the names every naming.update.interval; ends at shutdown.
    std::thread namingUpdater;
    std::condition_variable namingWake;
    bool namingStop = false;
    bool namingUpdaterDone = false;
    bool namingTrouble = false; // a bind failed: check again soon

    void initOrb();
    RTObject_impl* findComponent(const std::string& instance_name);
    RTC::PortService_ptr findPort(const std::string& port_name);
    void preConnect();
    void preActivate();
    // manager.modules.preload (or manager.preload.modules) from
    // manager.modules.load_path; manager.components.precreate.
    void preloadModules(Manager& manager);
    void precreate(Manager& manager);
    void serve();
    // Arms the stop's watchdog and shortens the naming calls.
    void beginStop();
    void finalize(Hosted& hosted);
    void shutdown();
    void startNamingUpdates();
    void stopNamingUpdates();
    std::string instanceNameFor(const std::string& type_name);
};

} // namespace RTC
