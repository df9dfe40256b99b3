#include "CaptureLink.h"

#include <rtm/ConnectionRules.h>

#include <rtm/InPort.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace tune {

namespace {

using Clock = std::chrono::steady_clock;

// The camera frames change the page's view and the seams only; ten records a
// second are plenty and keep the copying small.
constexpr auto kKeepInterval = std::chrono::milliseconds(100);
constexpr auto kReconnectInterval = std::chrono::seconds(2);
constexpr int kJpegQuality = 90;

std::string portProperty(const SDOPackage::NVList& list, const char* key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        if (std::string(list[i].name.in()) == key)
            return client::anyText(list[i].value);
    return "";
}

void setProperty(SDOPackage::NVList& list, const char* key, const char* value)
{
    CORBA::ULong at = list.length();
    list.length(at + 1);
    list[at].name = key;
    list[at].value <<= value;
}

} // namespace

skyplan::Frames CaptureRecord::frames() const
{
    skyplan::Frames out;
    for (int s = 0; s < skyplan::kSlotCount; ++s)
        out[std::size_t(s)] = {
            width[std::size_t(s)], height[std::size_t(s)],
            reinterpret_cast<const unsigned char*>(pixels[std::size_t(s)].data()),
            pixels[std::size_t(s)].size()};
    return out;
}

// Released through its reference count, as the composite stream's port.
struct CaptureLink::Port {
    RTC::MultiCameraImages record;
    RTC::InPort<RTC::MultiCameraImages>* port = nullptr;
    std::string connectorId;

    ~Port()
    {
        if (port) {
            port->deactivatePort();
            port->_remove_ref();
        }
    }
};

CaptureLink::CaptureLink(client::Client& client, std::string port_spec)
    : m_client(client)
    , m_spec(std::move(port_spec))
    , m_latest(std::make_shared<CaptureRecord>())
{ }

CaptureLink::~CaptureLink()
{
    stop();
}

bool CaptureLink::start()
{
    m_port.reset(new Port);
    m_port->port = new RTC::InPort<RTC::MultiCameraImages>("skyplan-tune.capture", m_port->record);
    try {
        PortableServer::POA_var poa = client::activeRootPoa(m_client.orb());
        if (!m_port->port->activatePort(poa)) {
            setProblem("cannot serve the tool's own capture InPort");
            return false;
        }
    } catch (const CORBA::Exception& e) {
        setProblem("cannot serve the tool's own capture InPort (" + client::exceptionText(e) + ")");
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void CaptureLink::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_port.reset();
}

void CaptureLink::setProblem(const std::string& problem)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_problem = problem;
    m_connected = problem.empty();
}

bool CaptureLink::connect()
{
    try {
        RTC::RTObject_var comp;
        RTC::PortService_var source = m_client.resolvePort(m_spec, comp.out());
        RTC::PortProfile_var profile = source->get_port_profile();
        std::string type = portProperty(profile->properties, "port.port_type");
        std::string data_type = portProperty(profile->properties, "dataport.data_type");
        if (type != "DataOutPort") {
            setProblem(m_spec + " is not an OutPort");
            return false;
        }
        if (!RTC::dataport::sameDataType(data_type, "IDL:RTC/MultiCameraImages:1.0")) {
            setProblem(m_spec + " writes " + data_type + ", not the eight camera frames");
            return false;
        }
        RTC::ConnectorProfile connector;
        connector.name = "skyplan-tune.capture";
        connector.connector_id = "";
        connector.ports.length(2);
        connector.ports[0] = RTC::PortService::_duplicate(source);
        connector.ports[1] = RTC::PortService::_duplicate(m_port->port->getPortRef());
        setProperty(connector.properties, "dataport.interface_type", "corba_cdr");
        setProperty(connector.properties, "dataport.dataflow_type", "push");
        setProperty(connector.properties, "dataport.data_type", data_type.c_str());
        setProperty(connector.properties, "dataport.subscription_type", "new");
        setProperty(connector.properties, "dataport.publisher.push_policy", "new");
        setProperty(connector.properties, "dataport.buffer.length", "1");
        setProperty(connector.properties, "dataport.buffer.write.full_policy", "overwrite");
        RTC::ReturnCode_t result = source->connect(connector);
        if (result != RTC::RTC_OK) {
            setProblem("cannot connect to " + m_spec + ": " + client::returnCodeName(result));
            return false;
        }
        m_port->connectorId = connector.connector_id.in();
        setProblem("");
        return true;
    } catch (const client::Error& e) {
        setProblem(e.what());
    } catch (const CORBA::Exception& e) {
        setProblem("cannot connect to " + m_spec + " (" + client::exceptionText(e) + ")");
    }
    return false;
}

bool CaptureLink::stillConnected()
{
    RTC::ConnectorProfileList_var connectors = m_port->port->get_connector_profiles();
    for (CORBA::ULong i = 0; i < connectors->length(); ++i) {
        if (m_port->connectorId != connectors[i].connector_id.in())
            continue;
        try {
            RTC::PortProfile_var peer = connectors[i].ports[0]->get_port_profile();
            return true;
        } catch (const CORBA::Exception&) {
            m_port->port->disconnect(m_port->connectorId.c_str());
            return false;
        }
    }
    return false;
}

void CaptureLink::run()
{
    auto next_check = Clock::now();
    bool connected = false;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopping)
                break;
        }
        auto now = Clock::now();
        if (now >= next_check) {
            connected = connected ? stillConnected() : connect();
            if (!connected && problem().empty())
                setProblem("the connection to " + m_spec + " ended");
            next_check = now + kReconnectInterval;
        }
        if (connected && m_port->port->isNew()) {
            receive();
            continue;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_stopping; });
    }
}

void CaptureLink::receive()
{
    auto due = m_lastKept + kKeepInterval;
    if (Clock::now() < due) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_until(lock, due, [this] { return m_stopping; });
        if (m_stopping)
            return;
    }
    while (m_port->port->isNew())
        m_port->port->read();
    m_lastKept = Clock::now();
    const RTC::MultiCameraImages& record = m_port->record;
    auto kept = std::make_shared<CaptureRecord>();
    for (CORBA::ULong i = 0; i < record.images.length() && i < skyplan::kSlotCount; ++i) {
        const RTC::CameraImage& image = record.images[i];
        const std::size_t bytes = std::size_t(image.width) * image.height * 3;
        if (image.width == 0 || image.height == 0 || image.pixels.length() != bytes)
            continue; // no picture in this slot
        kept->width[i] = image.width;
        kept->height[i] = image.height;
        kept->pixels[i].assign(reinterpret_cast<const char*>(image.pixels.get_buffer()), bytes);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        kept->sequence = m_latest->sequence + 1;
        m_latest = kept;
        m_pictures = {};
    }
    m_changed.notify_all();
}

std::shared_ptr<const CaptureRecord> CaptureLink::latest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latest;
}

SlotPicture CaptureLink::picture(const std::shared_ptr<const CaptureRecord>& record, int slot)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pictures[std::size_t(slot)].sequence == record->sequence)
            return m_pictures[std::size_t(slot)];
    }
    SlotPicture made;
    made.sequence = record->sequence;
    const std::size_t s = std::size_t(slot);
    if (record->width[s] > 0) {
        cv::Mat frame(record->height[s], record->width[s], CV_8UC3,
                      const_cast<char*>(record->pixels[s].data()));
        std::vector<unsigned char> jpeg;
        if (cv::imencode(".jpg", frame, jpeg, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}))
            made.jpeg = std::make_shared<const std::string>(jpeg.begin(), jpeg.end());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_latest == record)
        m_pictures[s] = made;
    return made;
}

bool CaptureLink::waitNewer(std::uint64_t after, int slot, std::chrono::milliseconds timeout,
                            SlotPicture& out)
{
    if (slot < 0 || slot >= skyplan::kSlotCount)
        return false;
    std::shared_ptr<const CaptureRecord> record;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        bool arrived = m_changed.wait_for(lock, timeout,
                                          [&] { return m_stopping || m_latest->sequence > after; });
        if (!arrived || m_stopping || m_latest->sequence <= after)
            return false;
        record = m_latest;
    }
    out = picture(record, slot);
    return true;
}

bool CaptureLink::connected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

std::string CaptureLink::problem() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problem;
}

} // namespace tune
