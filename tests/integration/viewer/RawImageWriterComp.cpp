// RawImageWriterComp: a test program whose component writes one image record
// of any shape on every activation, including shapes no image file can carry
// (a zero width, fewer pixel bytes than the size needs, none at all).
// Settings: width, height, pixel_bytes, and grey (the value of every byte).

#include <rtm/DataFlowComponentBase.h>
#include <rtm/DataOutPort.h>
#include <rtm/Manager.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <cstring>

#include "ComponentHost.h"

namespace {

class RawImageWriter : public RTC::DataFlowComponentBase {
public:
    explicit RawImageWriter(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_imageOut("image", m_image)
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        addOutPort("image", m_imageOut);
        bindParameter("width", m_width, "0");
        bindParameter("height", m_height, "0");
        bindParameter("pixel_bytes", m_pixelBytes, "0");
        bindParameter("grey", m_grey, "128");
        return RTC::RTC_OK;
    }

    RTC::ReturnCode_t onActivated(RTC::UniqueId) override
    {
        m_image.width = m_width;
        m_image.height = m_height;
        m_image.pixels.length(m_pixelBytes);
        if (m_pixelBytes > 0)
            std::memset(m_image.pixels.get_buffer(), m_grey, m_pixelBytes);
        m_imageOut.write();
        return RTC::RTC_OK;
    }

private:
    unsigned short m_width = 0;
    unsigned short m_height = 0;
    unsigned int m_pixelBytes = 0;
    int m_grey = 128;
    RTC::CameraImage m_image;
    RTC::OutPort<RTC::CameraImage> m_imageOut;
};

const char* const rawimagewriter_spec[] = {
    "implementation_id",
    "RawImageWriter",
    "type_name",
    "RawImageWriter",
    "description",
    "writes one image record per activation",
    "version",
    "1.0",
    "vendor",
    "test",
    "category",
    "Test",
    "activity_type",
    "PERIODIC",
    "kind",
    "DataFlowComponent",
    "max_instance",
    "1",
    "language",
    "C++",
    "lang_type",
    "compile",
    "conf.default.width",
    "0",
    "conf.default.height",
    "0",
    "conf.default.pixel_bytes",
    "0",
    "conf.default.grey",
    "128",
    "",
};

} // namespace

extern "C" void RawImageWriterInit(RTC::Manager* manager)
{
    skyplan::registerComponentFactory<RawImageWriter>(manager, rawimagewriter_spec);
}

int main(int argc, char** argv)
{
    return skyplan::runComponentHost(argc, argv, {RawImageWriterInit, "RawImageWriter"});
}
