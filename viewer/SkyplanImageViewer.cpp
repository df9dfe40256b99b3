#include "SkyplanImageViewer.h"

#include <cstdlib>
#include <iostream>

#include "DisplayResolution.h"
#include "ImageShow.h"
#include "WindowCreation.h"
#include "X11Desktop.h"

SkyplanImageViewer::SkyplanImageViewer(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_A_showmode(1)
    , m_B_showmode(1)
    , m_C_showmode(1)
    , m_D_showmode(1)
    , m_E_showmode(1)
    , m_F_showmode(1)
    , m_G_showmode(1)
    , m_A_showsize(0)
    , m_B_showsize(0)
    , m_C_showsize(0)
    , m_D_showsize(0)
    , m_E_showsize(0)
    , m_F_showsize(0)
    , m_G_showsize(0)
    , m_H_showsize(0)
    , m_I_showsize(2)
    , m_H_showmode(1)
    , m_I_showmode(1)
    , m_inCameraImageIn("inCameraImage", m_inCameraImage)
    , m_inMultiCameraImageIn("inMultiCameraImage", m_inMultiCameraImage)
    , m_requiredDesktopWidth(skyplan::kRequiredDesktop.width)
    , m_requiredDesktopHeight(skyplan::kRequiredDesktop.height)
    , m_activeShowmode{}
    , m_windowsCreated(false)
{
    const auto& table = skyplan::windowTable();
    for (int i = 0; i < skyplan::kCameraWindowCount; ++i)
        m_windowName[i] = table[i].title;
    m_composedWindowName = table[skyplan::kComposedWindowIndex].title;
}

RTC::ReturnCode_t SkyplanImageViewer::onInitialize()
{
    addInPort("inCameraImage", m_inCameraImageIn);
    addInPort("inMultiCameraImage", m_inMultiCameraImageIn);

    bindParameter("A_showmode", m_A_showmode, "1");
    bindParameter("B_showmode", m_B_showmode, "1");
    bindParameter("C_showmode", m_C_showmode, "1");
    bindParameter("D_showmode", m_D_showmode, "1");
    bindParameter("E_showmode", m_E_showmode, "1");
    bindParameter("F_showmode", m_F_showmode, "1");
    bindParameter("G_showmode", m_G_showmode, "1");
    bindParameter("A_showsize", m_A_showsize, "0");
    bindParameter("B_showsize", m_B_showsize, "0");
    bindParameter("C_showsize", m_C_showsize, "0");
    bindParameter("D_showsize", m_D_showsize, "0");
    bindParameter("E_showsize", m_E_showsize, "0");
    bindParameter("F_showsize", m_F_showsize, "0");
    bindParameter("G_showsize", m_G_showsize, "0");
    bindParameter("H_showsize", m_H_showsize, "0");
    bindParameter("I_showsize", m_I_showsize, "2");
    bindParameter("H_showmode", m_H_showmode, "1");
    bindParameter("I_showmode", m_I_showmode, "1");
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SkyplanImageViewer::onActivated(RTC::UniqueId ec_id)
{
    // HighGUI aborts the whole process when it cannot open a display, so the
    // display is looked for before the first window call.
    if (!skyplan::queryDesktopSize()) {
        const char* display = std::getenv("DISPLAY");
        const std::string where = (display != nullptr && display[0] != '\0')
            ? std::string("cannot open DISPLAY=") + display
            : std::string("DISPLAY is not set");
        std::cerr << "no X display available (" << where << "): the viewer's windows cannot open"
                  << std::endl;
        return RTC::RTC_ERROR;
    }
    createWindows();
    checkDisplayResolution();
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SkyplanImageViewer::onDeactivated(RTC::UniqueId ec_id)
{
    std::cout << "destroy all windows" << std::endl;
    if (m_windowsCreated)
        m_windowSystem.destroyAllWindows();
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SkyplanImageViewer::onExecute(RTC::UniqueId ec_id)
{
    if (m_activeShowmode[skyplan::kComposedWindowIndex] == 1 && m_inCameraImageIn.isNew()) {
        m_inCameraImageIn.read();
        showImage(m_composedWindowName, m_inCameraImage);
    }
    if (m_inMultiCameraImageIn.isNew()) {
        m_inMultiCameraImageIn.read();
        for (int i = 0; i < skyplan::kCameraWindowCount; ++i) {
            if (m_activeShowmode[i] != 1)
                continue;
            showImage(m_windowName[i], skyplan::cameraImageAt(m_inMultiCameraImage, i));
        }
    }
    m_windowSystem.waitKey(10);
    return RTC::RTC_OK;
}

void SkyplanImageViewer::createWindows()
{
    const skyplan::WindowSettings settings{
        {m_A_showmode, m_B_showmode, m_C_showmode, m_D_showmode, m_E_showmode, m_F_showmode,
         m_G_showmode, m_H_showmode, m_I_showmode},
        {m_A_showsize, m_B_showsize, m_C_showsize, m_D_showsize, m_E_showsize, m_F_showsize,
         m_G_showsize, m_H_showsize, m_I_showsize}};
    m_activeShowmode = settings.showMode;
    m_windowsCreated = true;
    skyplan::createWindows(settings, m_windowSystem, std::cout);
}

void SkyplanImageViewer::checkDisplayResolution()
{
    // A display that vanished since activation began counts as no desktop.
    const skyplan::WindowSize desktop =
        skyplan::queryDesktopSize().value_or(skyplan::WindowSize{0, 0});
    skyplan::checkDisplayResolution(desktop, {m_requiredDesktopWidth, m_requiredDesktopHeight},
                                    std::cout);
}

void SkyplanImageViewer::showImage(const std::string& title, const RTC::CameraImage& image)
{
    skyplan::showImage(m_windowSystem, title, image, std::cerr);
}
