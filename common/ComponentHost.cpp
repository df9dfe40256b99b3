#include "ComponentHost.h"

#include "ProgramSettings.h"

#include <cstdlib>
#include <iostream>

namespace skyplan {

namespace {

// The manager's module-init procedure takes no context; the one component
// that this process hosts is remembered here (two plain pointers).
HostedComponent hosted = {nullptr, nullptr};

void moduleInit(RTC::Manager* manager)
{
    declareProgramSettings(*manager);
    hosted.registerFactory(manager);
    if (manager->createComponent(hosted.typeName) == nullptr) {
        std::cerr << "Component create failed." << std::endl;
        std::abort();
    }
}

} // namespace

int runComponentHost(int argc, char** argv, const HostedComponent& component)
{
    hosted = component;
    RTC::Manager* manager = RTC::Manager::init(argc, argv);
    manager->setModuleInitProc(moduleInit);
    // Without an active POA nothing could be created or reached: end at once
    // (the manager has printed why) rather than wait with no component.
    if (!manager->activateManager())
        return 1;
    manager->runManager(false);
    return 0;
}

} // namespace skyplan
