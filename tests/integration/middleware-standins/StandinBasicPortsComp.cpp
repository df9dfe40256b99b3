// A component with data ports of several types, for rtctl's data verbs: it
// counts on countOut (TimedLong, stamp = count seconds + count nanoseconds,
// once per cycle while active) and echoes what longIn and imageIn bring to
// longEcho and imageEcho. Each record taken in is said with its arrival
// time (wall clock, ns), noted as it arrives. For each type of a wide
// selection (every basic type, extended and interface types), <Type>In is
// echoed to <Type>Echo, each record said as "echo <Type>".
#include "StandinHost.h"

#include <rtm/DataFlowComponentBase.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/Manager.h>
#include <rtm/idl/ExtendedDataTypesSkel.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Arrivals {
public:
    void note()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_times.push_back(nowNs());
    }
    long long take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_times.empty())
            return 0;
        long long t = m_times.front();
        m_times.pop_front();
        return t;
    }

private:
    std::mutex m_mutex;
    std::deque<long long> m_times;
};

class EchoPorts {
public:
    virtual ~EchoPorts() = default;
    virtual void echo() = 0;
};

// The ports of one type, named by it: "IDL:RTC/TimedDouble:1.0" gives
// TimedDoubleIn and TimedDoubleEcho.
template <class T>
class Echo : public EchoPorts {
public:
    explicit Echo(RTC::RTObject_impl& component)
        : m_type(shortName(RTC::dataTypeName<T>()))
        , m_inPort((m_type + "In").c_str(), m_in)
        , m_outPort((m_type + "Echo").c_str(), m_out)
    {
        component.addInPort((m_type + "In").c_str(), m_inPort);
        component.addOutPort((m_type + "Echo").c_str(), m_outPort);
    }
    void echo() override
    {
        while (m_inPort.read()) {
            m_out = m_in;
            m_outPort.write();
            standin::say("echo " + m_type);
        }
    }

private:
    static std::string shortName(const std::string& repo_id)
    {
        const std::size_t slash = repo_id.rfind('/');
        return repo_id.substr(slash + 1, repo_id.rfind(':') - slash - 1);
    }

    std::string m_type;
    T m_in{};
    T m_out{};
    RTC::InPort<T> m_inPort;
    RTC::OutPort<T> m_outPort;
};

template <class... T>
void addEchoes(RTC::RTObject_impl& component, std::vector<std::unique_ptr<EchoPorts>>& out)
{
    (out.push_back(std::make_unique<Echo<T>>(component)), ...);
}

class StandinBasicPorts : public RTC::DataFlowComponentBase {
public:
    explicit StandinBasicPorts(RTC::Manager* manager)
        : RTC::DataFlowComponentBase(manager)
        , m_countOutOut("countOut", m_countOut)
        , m_longInIn("longIn", m_longIn)
        , m_longEchoOut("longEcho", m_longEcho)
        , m_imageInIn("imageIn", m_imageIn)
        , m_imageEchoOut("imageEcho", m_imageEcho)
    { }

    RTC::ReturnCode_t onInitialize() override
    {
        addOutPort("countOut", m_countOutOut);
        addInPort("longIn", m_longInIn);
        addOutPort("longEcho", m_longEchoOut);
        addInPort("imageIn", m_imageInIn);
        addOutPort("imageEcho", m_imageEchoOut);
        m_longInIn.setOnReceived([this] { m_longArrivals.note(); });
        m_imageInIn.setOnReceived([this] { m_imageArrivals.note(); });
        using namespace RTC;
        addEchoes<TimedState, TimedShort, TimedLong, TimedUShort, TimedULong, TimedFloat,
                  TimedDouble, TimedChar, TimedWChar, TimedBoolean, TimedOctet, TimedString,
                  TimedWString, TimedShortSeq, TimedLongSeq, TimedUShortSeq, TimedULongSeq,
                  TimedFloatSeq, TimedDoubleSeq, TimedCharSeq, TimedWCharSeq, TimedBooleanSeq,
                  TimedOctetSeq, TimedStringSeq, TimedWStringSeq, TimedPose2D, TimedGeometry3D,
                  TimedCovariance2D, ActArrayMultiActuatorPos, CameraInfo, GPSData, GPSFixType,
                  RangeData, MultiCameraImages>(*this, m_echoes);
        return RTC::RTC_OK;
    }

    RTC::ReturnCode_t onExecute(RTC::UniqueId) override
    {
        ++m_count;
        m_countOut.tm.sec = static_cast<CORBA::ULong>(m_count);
        m_countOut.tm.nsec = static_cast<CORBA::ULong>(m_count);
        m_countOut.data = static_cast<CORBA::Long>(m_count);
        m_countOutOut.write();
        while (m_longInIn.read()) {
            m_longEcho = m_longIn;
            m_longEchoOut.write();
            standin::say("longIn " + std::to_string(m_longIn.tm.sec) + "." +
                         std::to_string(m_longIn.tm.nsec) + " " + std::to_string(m_longIn.data) +
                         " at " + std::to_string(m_longArrivals.take()));
        }
        while (m_imageInIn.read()) {
            m_imageEcho = m_imageIn;
            m_imageEchoOut.write();
            standin::say("imageIn " + std::to_string(m_imageIn.width) + "x" +
                         std::to_string(m_imageIn.height) + " at " +
                         std::to_string(m_imageArrivals.take()));
        }
        for (auto& echo : m_echoes)
            echo->echo();
        return RTC::RTC_OK;
    }

private:
    long long m_count = 0;
    RTC::TimedLong m_countOut;
    RTC::OutPort<RTC::TimedLong> m_countOutOut;
    RTC::TimedLong m_longIn;
    RTC::InPort<RTC::TimedLong> m_longInIn;
    RTC::TimedLong m_longEcho;
    RTC::OutPort<RTC::TimedLong> m_longEchoOut;
    RTC::CameraImage m_imageIn;
    RTC::InPort<RTC::CameraImage> m_imageInIn;
    RTC::CameraImage m_imageEcho;
    RTC::OutPort<RTC::CameraImage> m_imageEchoOut;
    Arrivals m_longArrivals;
    Arrivals m_imageArrivals;
    std::vector<std::unique_ptr<EchoPorts>> m_echoes;
};

} // namespace

int main(int argc, char** argv)
{
    return standin::run<StandinBasicPorts>(argc, argv, "StandinBasicPorts");
}
