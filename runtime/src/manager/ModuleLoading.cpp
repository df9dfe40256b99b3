// Component modules loaded at start-up or on request, and the components
// created before the manager runs.
#include "manager/ManagerImpl.h"

#include "coil/Log.h"
#include <coil/LoggedValue.h>
#include <coil/stringutil.h>

#include <dlfcn.h>
#include <sys/stat.h>

namespace RTC {

namespace {

bool isFile(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The module's file: the name as given when it is a path or exists, else
// the first match in the load path, with ".so" added when it has none.
std::string findModule(const std::string& name, const coil::vstring& load_path)
{
    std::vector<std::string> candidates{name};
    if (name.size() < 3 || name.compare(name.size() - 3, 3, ".so") != 0)
        candidates.push_back(name + ".so");
    for (const auto& candidate : candidates) {
        if (isFile(candidate))
            return candidate;
        if (candidate.find('/') != std::string::npos)
            continue;
        for (std::string dir : load_path) {
            if (dir.empty())
                continue;
            if (dir.back() != '/')
                dir += '/';
            if (isFile(dir + candidate))
                return dir + candidate;
        }
    }
    return "";
}

// "path/ConsoleIn.so" -> "ConsoleIn".
std::string baseName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

bool Manager::load(const char* fname, const char* initfunc)
{
    const std::string name = fname ? coil::trim(fname) : "";
    if (name.empty()) {
        log::error("load: no module name");
        return false;
    }
    const coil::vstring load_path =
        coil::split(m_impl->config.getProperty("manager.modules.load_path", "./"), ",", true);
    const std::string file = findModule(name, load_path);
    if (file.empty()) {
        log::error("module \"" + coil::loggedValue(name) +
                   "\" not found (manager.modules.load_path: " + coil::flatten(load_path) + ")");
        return false;
    }
    // Modules stay loaded for the process's life: their factories are used
    // until the end.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        log::error("module " + file + " cannot be loaded: " + (why ? why : "unknown error"));
        return false;
    }
    const std::string symbol =
        initfunc != nullptr && initfunc[0] != '\0' ? initfunc : baseName(file) + "Init";
    auto init = reinterpret_cast<ModuleInitProc>(::dlsym(handle, symbol.c_str()));
    if (init == nullptr) {
        log::error("module " + file + " has no init function " + symbol);
        return false;
    }
    init(this);
    log::info("module " + file + " loaded (" + symbol + ")");
    return true;
}

void Manager::Impl::preloadModules(Manager& manager)
{
    for (const char* key : {"manager.modules.preload", "manager.preload.modules"})
        for (const std::string& module : coil::split(config.getProperty(key), ",", true))
            manager.load(module.c_str(), "");
}

void Manager::Impl::precreate(Manager& manager)
{
    for (const std::string& type :
         coil::split(config.getProperty("manager.components.precreate"), ",", true))
        if (manager.createComponent(type.c_str()) == nullptr)
            log::error("manager.components.precreate: component \"" + coil::loggedValue(type) +
                       "\" not created");
}

} // namespace RTC
