// The SkyplanImageViewerComp program: hosts one SkyplanImageViewer.

#include "ComponentHost.h"
#include "SkyplanImageViewer.h"

namespace {

// The profile tools see before the component exists: the eleven standard
// keys, then defaults, widgets and constraints of the eighteen parameters in
// binding order.
const char* const skyplanimageviewer_spec[] = {
    "implementation_id", "SkyplanImageViewer",
    "type_name",         "SkyplanImageViewer",
    "description",       "Skyplan Image Viewer component",
    "version",           "1.0.0",
    "vendor",            "Tessor",
    "category",          "Viewer",
    "activity_type",     "PERIODIC",
    "kind",              "DataFlowComponent",
    "max_instance",      "1",
    "language",          "C++",
    "lang_type",         "compile",
    "conf.default.A_showmode", "1",
    "conf.default.B_showmode", "1",
    "conf.default.C_showmode", "1",
    "conf.default.D_showmode", "1",
    "conf.default.E_showmode", "1",
    "conf.default.F_showmode", "1",
    "conf.default.G_showmode", "1",
    "conf.default.A_showsize", "0",
    "conf.default.B_showsize", "0",
    "conf.default.C_showsize", "0",
    "conf.default.D_showsize", "0",
    "conf.default.E_showsize", "0",
    "conf.default.F_showsize", "0",
    "conf.default.G_showsize", "0",
    "conf.default.H_showsize", "0",
    "conf.default.I_showsize", "2",
    "conf.default.H_showmode", "1",
    "conf.default.I_showmode", "1",
    "conf.__widget__.A_showmode", "radio",
    "conf.__widget__.B_showmode", "radio",
    "conf.__widget__.C_showmode", "radio",
    "conf.__widget__.D_showmode", "radio",
    "conf.__widget__.E_showmode", "radio",
    "conf.__widget__.F_showmode", "radio",
    "conf.__widget__.G_showmode", "radio",
    "conf.__widget__.A_showsize", "radio",
    "conf.__widget__.B_showsize", "radio",
    "conf.__widget__.C_showsize", "radio",
    "conf.__widget__.D_showsize", "radio",
    "conf.__widget__.E_showsize", "radio",
    "conf.__widget__.F_showsize", "radio",
    "conf.__widget__.G_showsize", "radio",
    "conf.__widget__.H_showsize", "radio",
    "conf.__widget__.I_showsize", "radio",
    "conf.__widget__.H_showmode", "radio",
    "conf.__widget__.I_showmode", "radio",
    "conf.__constraints__.A_showmode", "(0,1)",
    "conf.__constraints__.B_showmode", "(0,1)",
    "conf.__constraints__.C_showmode", "(0,1)",
    "conf.__constraints__.D_showmode", "(0,1)",
    "conf.__constraints__.E_showmode", "(0,1)",
    "conf.__constraints__.F_showmode", "(0,1)",
    "conf.__constraints__.G_showmode", "(0,1)",
    "conf.__constraints__.A_showsize", "(0,1,2,3)",
    "conf.__constraints__.B_showsize", "(0,1,2,3)",
    "conf.__constraints__.C_showsize", "(0,1,2,3)",
    "conf.__constraints__.D_showsize", "(0,1,2,3)",
    "conf.__constraints__.E_showsize", "(0,1,2,3)",
    "conf.__constraints__.F_showsize", "(0,1,2,3)",
    "conf.__constraints__.G_showsize", "(0,1,2,3)",
    "conf.__constraints__.H_showsize", "(0,1,2,3)",
    "conf.__constraints__.I_showsize", "(0,1,2,3)",
    "conf.__constraints__.H_showmode", "(0,1)",
    "conf.__constraints__.I_showmode", "(0,1)",
    "",
};

}  // namespace

extern "C" void SkyplanImageViewerInit(RTC::Manager* manager) {
  skyplan::registerComponentFactory<SkyplanImageViewer>(manager, skyplanimageviewer_spec);
}

int main(int argc, char** argv) {
  return skyplan::runComponentHost(argc, argv, {SkyplanImageViewerInit, "SkyplanImageViewer"});
}
