// A stand-in for an image writer of the middleware's 2.x release: every
// cycle while active writes one RTC::CameraImage whose format field and payload are
// set as its configuration says ("format": "", "bgr", "rgb", "gray", "mono",
// "jpeg", "png" in any case, "channels" for raw payloads; bpp stays 0, as
// many writers leave it). The picture is standin::testPicture.
#include "StandinHost.h"
#include "StandinPicture.h"

#include <rtm/DataFlowComponentBase.h>
#include <rtm/Manager.h>
#include <rtm/OutPort.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 7;
constexpr int kHeight = 5;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

class StandinImageWriter : public RTC::DataFlowComponentBase {
public:
    explicit StandinImageWriter(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_imageOut("imageOut", m_image)
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        bindParameter("format", m_format, "");
        bindParameter("channels", m_channels, "3");
        addOutPort("imageOut", m_imageOut);
        return RTC::RTC_OK;
    }
    RTC::ReturnCode_t onExecute(RTC::UniqueId) override
    {
        std::string kind = lower(m_format);
        bool encoded = kind == "jpeg" || kind == "png";
        if (m_channels != 1 && m_channels != 3 && m_channels != 4)
            m_channels = 3;
        cv::Mat picture = standin::testPicture(kWidth, kHeight, encoded ? 3 : m_channels);
        std::vector<unsigned char> payload;
        if (encoded) {
            cv::imencode(kind == "jpeg" ? ".jpg" : ".png", picture, payload);
        } else {
            if (kind == "rgb")
                cv::cvtColor(picture, picture,
                             m_channels == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
            payload.assign(picture.datastart, picture.dataend);
        }
        m_image.width = kWidth;
        m_image.height = kHeight;
        m_image.bpp = 0;
        m_image.format = m_format.c_str();
        m_image.pixels.length(static_cast<CORBA::ULong>(payload.size()));
        std::memcpy(m_image.pixels.get_buffer(), payload.data(), payload.size());
        m_imageOut.write();
        std::string written =
            "writing \"" + m_format + "\" " + std::to_string(payload.size()) + " bytes";
        if (written != m_lastSaid)
            standin::say(m_lastSaid = written);
        return RTC::RTC_OK;
    }

private:
    std::string m_format;
    int m_channels = 3;
    std::string m_lastSaid;
    RTC::CameraImage m_image;
    RTC::OutPort<RTC::CameraImage> m_imageOut;
};

const char* const kConfDefaults[] = {"format", "", "channels", "3", nullptr};

} // namespace

int main(int argc, char** argv)
{
    return standin::run<StandinImageWriter>(argc, argv, "StandinImageWriter", kConfDefaults);
}
