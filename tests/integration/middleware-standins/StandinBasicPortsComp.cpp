// A component with data ports of several types, for rtctl's data verbs: it
// counts on countOut (TimedLong, stamp = count seconds + count nanoseconds,
// once per cycle while active) and echoes what longIn and imageIn bring to
// longEcho and imageEcho. Each record taken in is said with its arrival
// time (wall clock, ns), noted as it arrives.
#include "StandinHost.h"

#include <rtm/DataFlowComponentBase.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/Manager.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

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
};

} // namespace

int main(int argc, char** argv)
{
    return standin::run<StandinBasicPorts>(argc, argv, "StandinBasicPorts");
}
