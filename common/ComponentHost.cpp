#include "ComponentHost.h"

#include <cstdlib>
#include <iostream>

namespace skyplan {

namespace {

// The manager's module-init procedure takes no context; the one component
// that this process hosts is remembered here (two plain pointers).
HostedComponent hosted = {nullptr, nullptr};

void moduleInit(RTC::Manager* manager)
{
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
    manager->activateManager();
    manager->runManager(false);
    return 0;
}

} // namespace skyplan
