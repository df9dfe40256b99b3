#pragma once
// SkyplanImageViewer: shows the composed overhead view and the eight camera
// frames in nine desktop windows of configured size and visibility.

#include <array>
#include <string>

#include <rtm/DataFlowComponentBase.h>
#include <rtm/DataInPort.h>
#include <rtm/Manager.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include "OpenCvWindowSystem.h"
#include "WindowLayout.h"

class SkyplanImageViewer : public RTC::DataFlowComponentBase {
public:
    explicit SkyplanImageViewer(RTC::Manager* manager);
    ~SkyplanImageViewer() override = default;

    RTC::ReturnCode_t onInitialize() override;
    RTC::ReturnCode_t onActivated(RTC::UniqueId ec_id) override;
    RTC::ReturnCode_t onDeactivated(RTC::UniqueId ec_id) override;
    RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id) override;

private:
    // Creates the windows from the show modes and sizes in force now.
    void createWindows();
    // Warns when the desktop is smaller than the window layout.
    void checkDisplayResolution();
    void showImage(const std::string& title, const RTC::CameraImage& image);

    // Configuration, in the order the profile binds it.
    int m_A_showmode;
    int m_B_showmode;
    int m_C_showmode;
    int m_D_showmode;
    int m_E_showmode;
    int m_F_showmode;
    int m_G_showmode;
    int m_A_showsize;
    int m_B_showsize;
    int m_C_showsize;
    int m_D_showsize;
    int m_E_showsize;
    int m_F_showsize;
    int m_G_showsize;
    int m_H_showsize;
    int m_I_showsize;
    int m_H_showmode;
    int m_I_showmode;

    RTC::CameraImage m_inCameraImage;
    RTC::InPort<RTC::CameraImage> m_inCameraImageIn;
    RTC::MultiCameraImages m_inMultiCameraImage;
    RTC::InPort<RTC::MultiCameraImages> m_inMultiCameraImageIn;

    int m_requiredDesktopWidth;
    int m_requiredDesktopHeight;
    // Show modes since the last activation, in window order A..H, I.
    std::array<int, skyplan::kWindowCount> m_activeShowmode;
    std::array<std::string, skyplan::kCameraWindowCount> m_windowName;
    std::string m_composedWindowName;

    skyplan::OpenCvWindowSystem m_windowSystem;
    // HighGUI is touched only after an activation found a display.
    bool m_windowsCreated;
};

extern "C" void SkyplanImageViewerInit(RTC::Manager* manager);
