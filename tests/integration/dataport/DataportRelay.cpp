// A component for the data-port tests: it passes every record from its
// InPorts to the OutPort of the same type ("relay" mode), or writes a
// numbered 8 x 4 image on "imageOut" and eight of them, slot B empty, on
// "multiOut" every cycle ("source" mode).
#include <rtm/DataFlowComponentBase.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/Manager.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <cstdio>
#include <string>

namespace {

const char* const kProfile[] = {"implementation_id",
                                "DataportRelay",
                                "type_name",
                                "DataportRelay",
                                "description",
                                "Relays data-port records for tests",
                                "version",
                                "1.0.0",
                                "vendor",
                                "skyplan",
                                "category",
                                "Test",
                                "activity_type",
                                "PERIODIC",
                                "max_instance",
                                "1",
                                "language",
                                "C++",
                                "lang_type",
                                "compile",
                                "conf.default.mode",
                                "relay",
                                ""};

class DataportRelay : public RTC::DataFlowComponentBase {
public:
    explicit DataportRelay(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_imageInIn("imageIn", m_imageIn)
        , m_multiInIn("multiIn", m_multiIn)
        , m_imageOutOut("imageOut", m_imageOut)
        , m_multiOutOut("multiOut", m_multiOut)
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        addInPort("imageIn", m_imageInIn);
        addInPort("multiIn", m_multiInIn);
        addOutPort("imageOut", m_imageOutOut);
        addOutPort("multiOut", m_multiOutOut);
        bindParameter("mode", m_mode, "relay");
        return RTC::RTC_OK;
    }

    RTC::ReturnCode_t onExecute(RTC::UniqueId) override
    {
        if (m_mode == "source") {
            writeNumberedImage();
            return RTC::RTC_OK;
        }
        while (m_imageInIn.isNew()) {
            m_imageInIn.read();
            m_imageOutOut.write(m_imageIn);
        }
        while (m_multiInIn.isNew()) {
            m_multiInIn.read();
            m_multiOutOut.write(m_multiIn);
        }
        return RTC::RTC_OK;
    }

private:
    void writeNumberedImage()
    {
        m_imageOut.tm.sec = m_written;
        m_imageOut.tm.nsec = 0;
        m_imageOut.width = 8;
        m_imageOut.height = 4;
        m_imageOut.pixels.length(8 * 4 * 3);
        for (CORBA::ULong i = 0; i < m_imageOut.pixels.length(); ++i)
            m_imageOut.pixels[i] = static_cast<CORBA::Octet>(m_written + i);
        m_imageOutOut.write();

        m_multiOut.images.length(8);
        for (CORBA::ULong slot = 0; slot < 8; ++slot)
            m_multiOut.images[slot] = m_imageOut;
        m_multiOut.images[1].width = 0;
        m_multiOut.images[1].height = 0;
        m_multiOut.images[1].pixels.length(0);
        m_multiOutOut.write();
        ++m_written;
    }

    RTC::CameraImage m_imageIn;
    RTC::MultiCameraImages m_multiIn;
    RTC::CameraImage m_imageOut;
    RTC::MultiCameraImages m_multiOut;
    RTC::InPort<RTC::CameraImage> m_imageInIn;
    RTC::InPort<RTC::MultiCameraImages> m_multiInIn;
    RTC::OutPort<RTC::CameraImage> m_imageOutOut;
    RTC::OutPort<RTC::MultiCameraImages> m_multiOutOut;
    std::string m_mode;
    CORBA::ULong m_written = 0;
};

void DataportRelayInit(RTC::Manager* manager)
{
    coil::Properties profile(kProfile);
    manager->registerFactory(profile, RTC::Create<DataportRelay>, RTC::Delete<DataportRelay>);
    if (!manager->createComponent("DataportRelay"))
        std::fprintf(stderr, "Component create failed.\n");
}

} // namespace

int main(int argc, char** argv)
{
    RTC::Manager* manager = RTC::Manager::init(argc, argv);
    manager->setModuleInitProc(DataportRelayInit);
    manager->activateManager();
    manager->runManager(false);
    return 0;
}
