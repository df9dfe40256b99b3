#include "CompositeStream.h"

#include "OwnPortConnection.h"

#include <rtm/InPort.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace tune {

namespace {

using Clock = std::chrono::steady_clock;

// The page shows at most this many frames per second.
constexpr auto kFrameInterval = std::chrono::microseconds(1000000 / 30);
constexpr auto kReconnectInterval = std::chrono::seconds(2);
constexpr int kJpegQuality = 90;

} // namespace

// The InPort lives on the heap and is released through its reference count:
// the POA may still be finishing a peer's call on it right after deactivation.
struct CompositeStream::Port {
    RTC::CameraImage record;
    RTC::InPort<RTC::CameraImage>* port = nullptr;
    std::string connectorId;

    ~Port()
    {
        if (port) {
            port->deactivatePort();
            port->_remove_ref();
        }
    }
};

CompositeStream::CompositeStream(client::Client& client, std::string port_spec)
    : m_client(client)
    , m_spec(std::move(port_spec))
{
    m_problem = "not connected yet";
}

CompositeStream::~CompositeStream()
{
    stop();
}

bool CompositeStream::start()
{
    m_port.reset(new Port);
    m_port->port = new RTC::InPort<RTC::CameraImage>("skyplan-tune.composite", m_port->record);
    try {
        PortableServer::POA_var poa = client::activeRootPoa(m_client.orb());
        if (!m_port->port->activatePort(poa)) {
            setProblem("cannot serve the tool's own InPort");
            return false;
        }
    } catch (const CORBA::Exception& e) {
        setProblem("cannot serve the tool's own InPort (" + client::exceptionText(e) + ")");
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void CompositeStream::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_port.reset(); // disconnects
}

void CompositeStream::setProblem(const std::string& problem)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_problem = problem;
    m_connected = problem.empty();
}

bool CompositeStream::connect()
{
    std::string problem =
        connectNewestOnly(m_client, m_spec, *m_port->port, "IDL:RTC/CameraImage:1.0", "images",
                          "skyplan-tune", &m_port->connectorId);
    setProblem(problem);
    return problem.empty();
}

// The connection ends when the writer goes; then the tool connects again
// once it is back.
bool CompositeStream::stillConnected()
{
    return writerStillThere(*m_port->port, m_port->connectorId);
}

void CompositeStream::run()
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
        m_changed.wait_for(lock, std::chrono::milliseconds(2), [this] { return m_stopping; });
    }
}

void CompositeStream::receive()
{
    // At most 30 frames a second: a frame due later waits, and whatever is
    // newest then is the one encoded.
    auto due = m_lastEncoded + kFrameInterval;
    if (Clock::now() < due) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_until(lock, due, [this] { return m_stopping; });
        if (m_stopping)
            return;
    }
    while (m_port->port->isNew())
        m_port->port->read();
    const RTC::CameraImage& image = m_port->record;
    const std::size_t bytes = std::size_t(image.width) * image.height * 3;
    m_lastEncoded = Clock::now();
    if (image.width == 0 || image.height == 0 || image.pixels.length() != bytes)
        return; // not a picture this page can show
    cv::Mat picture(image.height, image.width, CV_8UC3,
                    const_cast<CORBA::Octet*>(image.pixels.get_buffer()));
    std::vector<unsigned char> jpeg;
    if (!cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}))
        return;
    publish(std::string(jpeg.begin(), jpeg.end()), image.width, image.height);
}

void CompositeStream::publish(const std::string& jpeg, int width, int height)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_latest.sequence += 1;
        m_latest.jpeg = std::make_shared<const std::string>(jpeg);
        m_latest.width = width;
        m_latest.height = height;
        auto now = Clock::now();
        m_arrivals.push_back(now);
        while (!m_arrivals.empty() && now - m_arrivals.front() > std::chrono::seconds(2))
            m_arrivals.pop_front();
    }
    m_changed.notify_all();
}

bool CompositeStream::waitNewer(std::uint64_t after, std::chrono::milliseconds timeout,
                                CompositeFrame& frame)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool arrived =
        m_changed.wait_for(lock, timeout, [&] { return m_stopping || m_latest.sequence > after; });
    if (!arrived || m_latest.sequence <= after)
        return false;
    frame = m_latest;
    return true;
}

CompositeFrame CompositeStream::latest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latest;
}

double CompositeStream::framesPerSecond() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = Clock::now();
    if (m_arrivals.size() < 2 || now - m_arrivals.back() > std::chrono::seconds(1))
        return 0;
    double span = std::chrono::duration<double>(m_arrivals.back() - m_arrivals.front()).count();
    return span > 0 ? (m_arrivals.size() - 1) / span : 0;
}

bool CompositeStream::connected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

std::string CompositeStream::problem() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problem;
}

} // namespace tune
