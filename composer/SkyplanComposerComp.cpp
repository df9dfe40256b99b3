// SkyplanComposerComp: the program that hosts one SkyplanComposer.
#include "ComponentHost.h"
#include "SkyplanComposer.h"

extern "C" void SkyplanComposerInit(RTC::Manager* manager)
{
    skyplan::registerComponentFactory<SkyplanComposer>(manager, skyplancomposer_spec);
}

int main(int argc, char** argv)
{
    return skyplan::runComponentHost(argc, argv, {SkyplanComposerInit, "SkyplanComposer"});
}
