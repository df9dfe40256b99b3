// What the stand-ins share: their console lines, a profile, the manager's
// start-up, and string entries of an NVList.
#pragma once

#include <rtm/Factory.h>
#include <rtm/Manager.h>
#include <rtm/idl/SDOPackageSkel.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace standin {

inline void say(const std::string& line)
{
    std::printf("[standin] %s\n", line.c_str());
    std::fflush(stdout);
}

inline std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

inline void setString(SDOPackage::NVList& list, const std::string& key, const std::string& value)
{
    CORBA::ULong at = list.length();
    list.length(at + 1);
    list[at].name = key.c_str();
    list[at].value <<= value.c_str();
}

inline std::string stringOf(const SDOPackage::NVList& list, const std::string& key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        const char* text = nullptr;
        if (key == list[i].name.in() && (list[i].value >>= text))
            return text;
    }
    return "";
}

// Starts the manager, creates one Component of type type_name (with the
// configuration defaults given) and runs until shutdown.
template <class Component>
int run(int argc, char** argv, const char* type_name, const char* const* conf_defaults = nullptr)
{
    static std::string type = type_name;
    static const char* const* defaults = conf_defaults;
    RTC::Manager* manager = RTC::Manager::init(argc, argv);
    manager->setModuleInitProc([](RTC::Manager* m) {
        coil::Properties profile;
        for (const char* key : {"implementation_id", "type_name"})
            profile.setProperty(key, type);
        profile.setProperty("description", "stand-in for a component of the middleware");
        profile.setProperty("version", "1.0");
        profile.setProperty("vendor", "Skyplan tests");
        profile.setProperty("category", "Standin");
        profile.setProperty("activity_type", "PERIODIC");
        profile.setProperty("kind", "DataFlowComponent");
        profile.setProperty("max_instance", "1");
        profile.setProperty("language", "C++");
        profile.setProperty("lang_type", "compile");
        for (const char* const* entry = defaults; entry && entry[0]; entry += 2)
            profile.setProperty(std::string("conf.default.") + entry[0], entry[1]);
        m->registerFactory(profile, RTC::Create<Component>, RTC::Delete<Component>);
        if (m->createComponent(type.c_str()) == nullptr)
            std::fprintf(stderr, "Component create failed.\n");
    });
    manager->activateManager();
    manager->runManager(false);
    return 0;
}

} // namespace standin
