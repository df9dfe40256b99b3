// The SkyplanImageViewerComp program: hosts one SkyplanImageViewer.

#include "ComponentHost.h"
#include "SkyplanImageViewer.h"
#include "SkyplanImageViewerProfile.h"

extern "C" void SkyplanImageViewerInit(RTC::Manager* manager) {
  skyplan::registerComponentFactory<SkyplanImageViewer>(manager, skyplanimageviewer_spec);
}

int main(int argc, char** argv) {
  return skyplan::runComponentHost(argc, argv, {SkyplanImageViewerInit, "SkyplanImageViewer"});
}
