// Slider-to-composite latency as a user of skyplan-tune sees it (POST
// /api/set to the first streamed JPEG whose slot-A pixels differ) against a
// baseline measured in the same run: the same change made directly through
// the configuration interface (values set, set activated) and seen on a
// plain InPort of this program's own. Rounds alternate between the two, so
// both meet the same machine load. Real processes: omniNames, the composer
// fed at 30 Hz by rtctl inject, skyplan-tune. Asserts nothing.
//
//   tune_bench [--moves N]
#include "MjpegReader.h"
#include "TuneRig.h"

#include <client/Client.h>
#include <rtm/InPort.h>
#include <rtm/idl/SDOPackageSkel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

using namespace tunetest;
using Clock = std::chrono::steady_clock;

namespace {

// Composites on an InPort of the bench's own, each with its arrival time.
class DirectReader {
public:
    DirectReader(client::Client& client)
        : m_port(new RTC::InPort<RTC::CameraImage>("tune_bench.in", m_record))
    {
        PortableServer::POA_var poa = client::activeRootPoa(client.orb());
        m_port->activatePort(poa);
        RTC::RTObject_var comp;
        RTC::PortService_var source =
            client.resolvePort("SkyplanComposer0:SkyplanDataOut", comp.out());
        RTC::ConnectorProfile connector;
        connector.name = "tune_bench";
        connector.connector_id = "";
        connector.ports.length(2);
        connector.ports[0] = RTC::PortService::_duplicate(source);
        connector.ports[1] = RTC::PortService::_duplicate(m_port->getPortRef());
        const char* properties[][2] = {{"dataport.interface_type", "corba_cdr"},
                                       {"dataport.dataflow_type", "push"},
                                       {"dataport.data_type", "IDL:RTC/CameraImage:1.0"}};
        connector.properties.length(3);
        for (CORBA::ULong i = 0; i < 3; ++i) {
            connector.properties[i].name = properties[i][0];
            connector.properties[i].value <<= properties[i][1];
        }
        if (source->connect(connector) != RTC::RTC_OK)
            throw std::runtime_error("cannot connect the bench's InPort");
    }
    ~DirectReader()
    {
        m_port->deactivatePort();
        m_port->_remove_ref();
    }

    // The newest composite now, after draining what waits.
    cv::Mat newest()
    {
        cv::Mat image;
        while (m_port->isNew() || image.empty()) {
            if (!m_port->isNew()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            m_port->read();
            image = cv::Mat(m_record.height, m_record.width, CV_8UC3, m_record.pixels.get_buffer())
                        .clone();
        }
        return image;
    }

    // The arrival time of the first composite whose slot A differs from before.
    Clock::time_point firstDifferent(const cv::Mat& before, std::chrono::seconds timeout)
    {
        auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (!m_port->isNew()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            m_port->read();
            auto arrived = Clock::now();
            cv::Mat image(m_record.height, m_record.width, CV_8UC3, m_record.pixels.get_buffer());
            if (meanDifference(image, before, kSlotAArea) > 4)
                return arrived;
        }
        throw std::runtime_error("a direct change never showed");
    }

private:
    RTC::CameraImage m_record;
    RTC::InPort<RTC::CameraImage>* m_port;
};

void setDirectly(client::Client& client, int x)
{
    RTC::RTObject_var comp = client.resolveComponent("SkyplanComposer0");
    SDOPackage::Configuration_var config = comp->get_configuration();
    SDOPackage::ConfigurationSet_var active = config->get_active_configuration_set();
    SDOPackage::ConfigurationSet change;
    change.id = active->id;
    change.description = active->description;
    change.configuration_data.length(1);
    change.configuration_data[0].name = "Coord_X_A";
    change.configuration_data[0].value <<= std::to_string(x).c_str();
    config->set_configuration_set_values(change);
    config->activate_configuration_set(active->id);
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Summary {
    double median, max;
};

Summary summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.back()};
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

} // namespace

int main(int argc, char** argv)
{
    int moves = 20;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--moves" && i + 1 < argc)
            moves = std::max(2, std::atoi(argv[++i]));
        else {
            std::cerr << "usage: tune_bench [--moves N]\n";
            return 2;
        }
    }
    try {
        TempDir work("tune_bench");
        NamingService ns;
        std::vector<std::string> frames = writeFrames(work);
        ComposerRig composer(ns, work, frames);
        TuneProgram tune(ns);
        StreamReader stream(tune.port());
        StreamReader::Frame frame;
        if (!stream.waitFor(
                0, std::chrono::seconds(10), [](const cv::Mat&) { return true; }, frame))
            throw std::runtime_error("no composite in the stream");

        CORBA::ORB_var orb = client::initToolOrb();
        std::vector<double> direct, tuned;
        {
            client::Client client(orb, ns.address());
            DirectReader reader(client);
            int x = 135;
            for (int move = 0; move < 2 * moves; ++move) {
                x = x == 135 ? 145 : 135;
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                if (move % 2 == 0) {
                    cv::Mat before = reader.newest();
                    auto requested = Clock::now();
                    setDirectly(client, x);
                    direct.push_back(milliseconds(
                        reader.firstDifferent(before, std::chrono::seconds(5)) - requested));
                } else {
                    StreamReader::Frame before = stream.latest();
                    std::size_t seen = stream.count();
                    auto requested = Clock::now();
                    HttpAnswer answer =
                        tune.postAsPage("/api/set", "{\"Coord_X_A\": " + std::to_string(x) + "}");
                    if (answer.status != 200)
                        throw std::runtime_error("the change was refused: " + answer.body);
                    StreamReader::Frame changed;
                    if (!stream.waitFor(
                            seen, std::chrono::seconds(5),
                            [&](const cv::Mat& image) {
                                return meanDifference(image, before.image, kSlotAArea) > 4;
                            },
                            changed))
                        throw std::runtime_error("a change through skyplan-tune never showed");
                    tuned.push_back(milliseconds(changed.arrived - requested));
                }
            }
        }
        orb->destroy();
        Summary base = summarise(direct), page = summarise(tuned);
        std::printf("slider-to-composite latency, %d moves each, load average %s\n", moves,
                    loadAverage().c_str());
        std::printf(
            "  direct (configuration interface, own InPort): median %6.1f ms, max %6.1f ms\n",
            base.median, base.max);
        std::printf(
            "  through skyplan-tune (POST, MJPEG):          median %6.1f ms, max %6.1f ms\n",
            page.median, page.max);
        std::printf("  ratio skyplan-tune / direct: median %.2f, max %.2f\n",
                    page.median / base.median, page.max / base.max);
    } catch (const std::exception& e) {
        std::cerr << "tune_bench: " << e.what() << "\n";
        return 1;
    } catch (const CORBA::Exception& e) {
        std::cerr << "tune_bench: " << e._name() << "\n";
        return 1;
    }
    return 0;
}
