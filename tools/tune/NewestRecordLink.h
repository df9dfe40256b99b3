// An InPort of this tool's own, connected to a component's OutPort for the
// newest record only, and again whenever the connection is lost. Its thread
// hands the newest record to `take` at most once per interval: a record due
// later waits, and whatever is newest then is the one taken. The composite
// stream and the capture link are built on it.
#pragma once

#include "OwnPortConnection.h"

#include <client/Client.h>

#include <rtm/InPort.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tune {

struct LinkTarget {
    const char* dataType; // what the OutPort must write
    const char* what; // the records, in refusal lines ("images")
    const char* portName; // the tool's own InPort
    const char* portRole; // how refusal lines name it ("InPort", "capture InPort")
    const char* connectorName;
};

template <class Record>
class NewestRecordLink {
public:
    using Take = std::function<void(const Record&)>;

    NewestRecordLink(client::Client& client, std::string port_spec, LinkTarget target,
                     std::chrono::microseconds interval, std::chrono::milliseconds poll, Take take)
        : m_client(client)
        , m_spec(std::move(port_spec))
        , m_target(target)
        , m_interval(interval)
        , m_poll(poll)
        , m_take(std::move(take))
    { }
    ~NewestRecordLink() { stop(); }
    NewestRecordLink(const NewestRecordLink&) = delete;
    NewestRecordLink& operator=(const NewestRecordLink&) = delete;

    // Serves the port and starts connecting; false when the port cannot be
    // served at all.
    bool start()
    {
        m_port.reset(new Port);
        m_port->port = new RTC::InPort<Record>(m_target.portName, m_port->record);
        try {
            PortableServer::POA_var poa = client::activeRootPoa(m_client.orb());
            if (!m_port->port->activatePort(poa)) {
                setProblem(std::string("cannot serve the tool's own ") + m_target.portRole);
                return false;
            }
        } catch (const CORBA::Exception& e) {
            setProblem(std::string("cannot serve the tool's own ") + m_target.portRole + " (" +
                       client::exceptionText(e) + ")");
            return false;
        }
        m_thread = std::thread([this] { run(); });
        return true;
    }

    // Disconnects and stops serving the port.
    void stop()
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

    bool connected() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connected;
    }
    // "" while connected; otherwise why not.
    std::string problem() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_problem;
    }
    const std::string& portSpec() const { return m_spec; }

private:
    // The InPort lives on the heap and is released through its reference
    // count: the POA may still be finishing a peer's call on it right after
    // deactivation.
    struct Port {
        Record record;
        RTC::InPort<Record>* port = nullptr;
        std::string connectorId;

        ~Port()
        {
            if (port) {
                port->deactivatePort();
                port->_remove_ref();
            }
        }
    };

    using Clock = std::chrono::steady_clock;

    void setProblem(const std::string& problem)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_problem = problem;
        m_connected = problem.empty();
    }

    bool connect()
    {
        const std::string problem =
            connectNewestOnly(m_client, m_spec, *m_port->port, m_target.dataType, m_target.what,
                              m_target.connectorName, &m_port->connectorId);
        setProblem(problem);
        return problem.empty();
    }

    void run()
    {
        auto next_check = Clock::now();
        bool connected = false;
        while (true) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_stopping)
                    break;
            }
            const auto now = Clock::now();
            if (now >= next_check) {
                // The connection ends when the writer goes; then the tool
                // connects again once it is back.
                connected =
                    connected ? writerStillThere(*m_port->port, m_port->connectorId) : connect();
                if (!connected && problem().empty())
                    setProblem("the connection to " + m_spec + " ended");
                next_check = now + kReconnectInterval;
            }
            if (connected && m_port->port->isNew()) {
                receive();
                continue;
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, m_poll, [this] { return m_stopping; });
        }
    }

    void receive()
    {
        const auto due = m_lastTaken + m_interval;
        if (Clock::now() < due) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_until(lock, due, [this] { return m_stopping; });
            if (m_stopping)
                return;
        }
        while (m_port->port->isNew())
            m_port->port->read();
        m_lastTaken = Clock::now();
        m_take(m_port->record);
    }

    static constexpr std::chrono::seconds kReconnectInterval{2};

    client::Client& m_client;
    const std::string m_spec;
    const LinkTarget m_target;
    const std::chrono::microseconds m_interval;
    const std::chrono::milliseconds m_poll;
    const Take m_take;
    std::unique_ptr<Port> m_port;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_connected = false;
    std::string m_problem = "not connected yet";
    Clock::time_point m_lastTaken;
};

} // namespace tune
