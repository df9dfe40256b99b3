// The SkyplanImageViewerComp program: hosts one SkyplanImageViewer.

#include "ComponentHost.h"
#include "OpenCvWindowSystem.h"
#include "SkyplanImageViewer.h"
#include "SkyplanImageViewerProfile.h"

extern "C" void SkyplanImageViewerInit(RTC::Manager* manager)
{
    skyplan::registerComponentFactory<SkyplanImageViewer>(manager, skyplanimageviewer_spec);
}

int main(int argc, char** argv)
{
    skyplan::OpenCvWindowSystem::prepareProcess();
    return skyplan::runComponentHost(argc, argv, {SkyplanImageViewerInit, "SkyplanImageViewer"});
}
