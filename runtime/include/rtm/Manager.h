// RTC::Manager: one per process. Reads the configuration, starts the ORB,
// creates components from registered factories, binds them in the naming
// service and finalizes them at shutdown (SIGINT, SIGTERM, or the last
// component's exit).
#pragma once

#include <rtm/Factory.h>
#include <coil/Properties.h>

#include <omniORB4/CORBA.h>

#include <memory>
#include <string>
#include <vector>

namespace RTC {

typedef void (*ModuleInitProc)(Manager* manager);

class Manager {
public:
    // Reads -f FILE (else ./rtc.conf when present) and repeatable -o key:value,
    // then initializes the ORB. Later calls return the same manager.
    static Manager* init(int argc, char** argv);
    // The manager made by init(); init() must have been called.
    static Manager& instance();

    void setModuleInitProc(ModuleInitProc proc);
    // Activates the POA manager and calls the module init procedure; then
    // checks the configuration's keys against the runtime's and the declared ones.
    bool activateManager();

    // A setting the program reads itself (rtc.conf or -o), so the key check
    // takes it as known: "camera.source.*" stands for one more segment,
    // "x.**" for any rest. Declare during the module init procedure.
    void declareSettingKey(const std::string& pattern);
    // A YES/NO setting of the program's own: any other value is reported
    // with the default the program uses.
    void declareYesNoSetting(const std::string& key, bool default_value);
    // Serves until shutdown. no_block = true returns at once; shutdown then
    // happens on a background thread.
    void runManager(bool no_block = false);
    // Asks the manager to finalize every component and end runManager.
    void terminate();

    // Loads a component module (a shared library; the name as given, else
    // found in manager.modules.load_path, with or without ".so") and calls
    // its init function: initfunc, or "<module base name>Init" when empty.
    // False, with one line saying why, when either cannot be found.
    bool load(const char* fname, const char* initfunc);

    bool registerFactory(coil::Properties& profile, RtcNewFunc new_func, RtcDeleteFunc delete_func);
    // Creates, names and initializes a component of the type ("Type" or
    // "Type?key=value&..."); nullptr on failure, with a line saying why.
    RTObject_impl* createComponent(const char* comp_args);
    std::vector<RTObject_impl*> getComponents();

    // New references (release them, or hold them in a _var).
    CORBA::ORB_ptr getORB();
    PortableServer::POA_ptr getPOA();
    PortableServer::POAManager_ptr getPOAManager();

    // The manager's configuration after rtc.conf and -o overrides.
    coil::Properties& getConfig();

    // Called by a component's exit(): finalizes it on the manager's thread.
    void requestComponentExit(RTObject_impl* comp);

    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    struct Impl;

private:
    Manager();
    std::unique_ptr<Impl> m_impl;
};

} // namespace RTC
