// Writers against slow and stopped readers, between processes: what a
// connection's subscription type costs the writer's write() and what the
// readers get. Every figure is set against a baseline measured in the same
// run (one live reader under the same subscription type, or the reader's
// own period).
//
//   connection_bench [--seconds S]     (S seconds per measurement, default 4)
//
// The records are composites (471 x 495 x 3) written at 30 a second, as the
// composer writes them. The program starts itself as every reader process.
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

#include "BenchProcesses.h"

#include <omniORB4/omniORB.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::nowNs;
using bench::rootPoa;
const double kWriteRate = 30.0;

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(values.size() * fraction))];
}

// ---- reader processes -------------------------------------------------------

std::atomic<bool> g_stop{false};
void onTerm(int)
{
    g_stop = true;
}

// Reads every record as it comes, taking `work_ms` over each; on SIGTERM
// prints one line per record read: its write stamp and when it was read.
int runReader(int work_ms)
{
    std::signal(SIGTERM, onTerm);
    CORBA::ORB_var orb = bench::initOrb("connection_bench_reader");
    PortableServer::POA_var poa = rootPoa(orb);
    RTC::CameraImage value;
    auto* port = new RTC::InPort<RTC::CameraImage>("in", value);
    port->activatePort(poa);
    CORBA::String_var ior = orb->object_to_string(port->getPortRef());
    std::cout << ior.in() << std::endl;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> reads;
    while (!g_stop) {
        if (!port->isNew()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        port->read();
        reads.emplace_back(std::uint64_t(value.tm.sec) * 1000000000u + value.tm.nsec, nowNs());
        if (work_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(work_ms));
    }
    std::cout << reads.size() << std::endl;
    for (const auto& read : reads)
        std::cout << read.first << " " << read.second << "\n";
    std::cout.flush();
    port->deactivatePort();
    port->_remove_ref();
    orb->destroy();
    return 0;
}

// ---- the writing process ------------------------------------------------------

struct Read {
    std::uint64_t stamp;
    std::uint64_t at;
};

class ReaderProcess {
public:
    explicit ReaderProcess(int work_ms)
        : m_process({"--reader", std::to_string(work_ms)})
    {
        m_ior = m_process.line();
    }
    ~ReaderProcess() { finish(); }

    const std::string& ior() const { return m_ior; }
    void signal(int number) { m_process.signal(number); }

    // Ends the reader (resuming it first) and collects what it read.
    std::vector<Read> finish()
    {
        std::vector<Read> reads;
        if (!m_process.running())
            return reads;
        signal(SIGCONT);
        signal(SIGTERM);
        std::size_t count = std::strtoul(m_process.line().c_str(), nullptr, 10);
        for (std::size_t i = 0; i < count; ++i) {
            std::istringstream fields(m_process.line());
            Read read{};
            fields >> read.stamp >> read.at;
            reads.push_back(read);
        }
        m_process.wait();
        return reads;
    }

private:
    bench::SelfProcess m_process;
    std::string m_ior;
};

RTC::CameraImage composite()
{
    RTC::CameraImage image;
    image.width = 471;
    image.height = 495;
    image.bpp = 24;
    image.fDiv = 0;
    image.pixels.length(471u * 495u * 3u);
    for (CORBA::ULong i = 0; i < image.pixels.length(); ++i)
        image.pixels[i] = static_cast<CORBA::Octet>(i);
    return image;
}

// One writer port connected to the given readers, with one set of
// connection properties.
class Writer {
public:
    Writer(CORBA::ORB_ptr orb, const std::vector<ReaderProcess*>& readers,
           const std::vector<std::pair<const char*, const char*>>& properties)
        : m_value(composite())
        , m_port(new RTC::OutPort<RTC::CameraImage>("out", m_value))
    {
        PortableServer::POA_var poa = rootPoa(orb);
        m_port->activatePort(poa);
        for (ReaderProcess* reader : readers) {
            CORBA::Object_var object = orb->string_to_object(reader->ior().c_str());
            RTC::PortService_var inport = RTC::PortService::_narrow(object);
            RTC::ConnectorProfile profile;
            profile.name = "bench";
            profile.connector_id = "";
            profile.ports.length(2);
            profile.ports[0] = RTC::PortService::_duplicate(m_port->getPortRef());
            profile.ports[1] = RTC::PortService::_duplicate(inport);
            profile.properties.length(static_cast<CORBA::ULong>(properties.size()));
            for (CORBA::ULong i = 0; i < properties.size(); ++i) {
                profile.properties[i].name = properties[i].first;
                profile.properties[i].value <<= properties[i].second;
            }
            if (m_port->getPortRef()->connect(profile) != RTC::RTC_OK)
                std::cerr << "connection_bench: a reader does not connect" << std::endl;
        }
    }

    ~Writer()
    {
        m_port->deactivatePort();
        m_port->_remove_ref();
    }

    // Writes at 30 a second for `seconds`; returns each write()'s duration in ms.
    std::vector<double> writeFor(double seconds)
    {
        std::vector<double> durations;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / kWriteRate));
        auto next = Clock::now();
        const auto end = next +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            std::uint64_t start = nowNs();
            m_value.tm.sec = static_cast<CORBA::ULong>(start / 1000000000u);
            m_value.tm.nsec = static_cast<CORBA::ULong>(start % 1000000000u);
            m_port->write();
            durations.push_back((nowNs() - start) / 1e6);
            next += period;
            std::this_thread::sleep_until(next);
        }
        return durations;
    }

private:
    RTC::CameraImage m_value;
    RTC::OutPort<RTC::CameraImage>* m_port; // on the heap: the POA frees it
};

std::vector<std::pair<const char*, const char*>> subscription(const char* type)
{
    return {{"dataport.subscription_type", type},
            {"dataport.publisher.push_rate", "30"},
            {"dataport.publisher.push_policy", "new"}};
}

// A slow reader (100 ms a record) against a fast one, per subscription type:
// the writer's write() and the age of what the reader reads.
void slowReader(CORBA::ORB_ptr orb, double seconds)
{
    std::printf("A reader taking 100 ms per record, writer at 30 records/s, %.0f s each\n",
                seconds);
    std::printf("  %-9s %-6s %10s %10s %10s   %s\n", "type", "reader", "write p50", "write p99",
                "x fast", "age of the record read: p50, p99 (x reader period 100 ms)");
    for (const char* type : {"flush", "new", "periodic"}) {
        double fast_p99 = 0;
        for (int work_ms : {0, 100}) {
            ReaderProcess reader(work_ms);
            auto properties = subscription(type);
            // A slow reader wants the newest record, not a queue of old ones.
            properties.push_back({"dataport.inport.buffer.length", "1"});
            std::vector<double> writes;
            {
                Writer writer(orb, {&reader}, properties);
                writes = writer.writeFor(seconds);
            }
            std::vector<Read> reads = reader.finish();
            std::vector<double> ages;
            for (const Read& read : reads)
                ages.push_back((read.at - read.stamp) / 1e6);
            double p99 = percentile(writes, 0.99);
            if (work_ms == 0)
                fast_p99 = p99;
            std::printf(
                "  %-9s %-6s %8.3f ms %8.3f ms %10.2f   %6.1f ms %6.1f ms (%.2f, %.2f)  %zu read\n",
                type, work_ms ? "slow" : "fast", percentile(writes, 0.5), p99,
                fast_p99 > 0 ? p99 / fast_p99 : 0, percentile(ages, 0.5), percentile(ages, 0.99),
                percentile(ages, 0.5) / 100.0, percentile(ages, 0.99) / 100.0, reads.size());
        }
    }
    std::printf("\n");
}

// Longest time between two records read by one reader, in ms.
double longestGap(const std::vector<Read>& reads, std::uint64_t from, std::uint64_t to)
{
    double gap = 0;
    std::uint64_t last = from;
    for (const Read& read : reads) {
        if (read.at < from || read.at > to)
            continue;
        gap = std::max(gap, (read.at - last) / 1e6);
        last = read.at;
    }
    return std::max(gap, (to - last) / 1e6);
}

std::size_t readBetween(const std::vector<Read>& reads, std::uint64_t from, std::uint64_t to)
{
    return static_cast<std::size_t>(std::count_if(reads.begin(), reads.end(), [&](const Read& r) {
        return r.stamp >= from && r.stamp <= to;
    }));
}

void stoppedReaders(CORBA::ORB_ptr orb, double seconds)
{
    std::printf("Stopped readers (SIGSTOP), writer at 30 records/s, %.0f s each\n", seconds);
    {
        // flush: one live reader beside one stopped reader.
        ReaderProcess live(0), stopped(0);
        Writer writer(orb, {&live, &stopped}, subscription("flush"));
        writer.writeFor(0.5);
        stopped.signal(SIGSTOP);
        std::uint64_t from = nowNs();
        std::vector<double> writes = writer.writeFor(seconds);
        std::uint64_t to = nowNs();
        std::vector<Read> reads = live.finish();
        std::size_t got = readBetween(reads, from, to);
        stopped.signal(SIGCONT); // so the writer's disconnect finds it answering
        std::printf(
            "  flush, 1 live + 1 stopped: live reader got %zu of %zu records written (%.3f), "
            "longest gap %.0f ms (x writer period %.2f); longest write %.1f ms\n",
            got, writes.size(), writes.empty() ? 0.0 : double(got) / writes.size(),
            longestGap(reads, from, to), longestGap(reads, from, to) / (1000.0 / kWriteRate),
            percentile(writes, 1.0));
    }
    for (const char* type : {"flush", "new", "periodic"}) {
        std::vector<double> single;
        {
            ReaderProcess one(0);
            Writer writer(orb, {&one}, subscription(type));
            writer.writeFor(0.5);
            single = writer.writeFor(seconds);
        }
        std::vector<std::unique_ptr<ReaderProcess>> readers;
        std::vector<ReaderProcess*> pointers;
        for (int i = 0; i < 5; ++i) {
            readers.push_back(std::make_unique<ReaderProcess>(0));
            pointers.push_back(readers.back().get());
        }
        Writer writer(orb, pointers, subscription(type));
        writer.writeFor(0.5);
        for (auto& reader : readers)
            reader->signal(SIGSTOP);
        std::vector<double> writes = writer.writeFor(seconds);
        std::size_t held = static_cast<std::size_t>(
            std::count_if(writes.begin(), writes.end(), [](double ms) { return ms > 50.0; }));
        // Resumed, every reader receives again.
        std::uint64_t resumed_at = nowNs();
        for (auto& reader : readers)
            reader->signal(SIGCONT);
        writer.writeFor(2.0);
        double slowest_back = 0;
        std::size_t back = 0;
        for (auto& reader : readers) {
            std::vector<Read> reads = reader->finish();
            // Records written after the resume show the reader is served again.
            for (const Read& read : reads) {
                if (read.stamp > resumed_at) {
                    slowest_back = std::max(slowest_back, (read.at - resumed_at) / 1e6);
                    ++back;
                    break;
                }
            }
        }
        std::printf(
            "  %-8s 5 stopped: write p99 %.3f ms vs %.3f ms with 1 live reader (x %.2f); "
            "writes held > 50 ms: %zu (longest %.1f ms); after SIGCONT %zu of 5 receive again, "
            "the last after %.0f ms\n",
            type, percentile(writes, 0.99), percentile(single, 0.99),
            percentile(single, 0.99) > 0 ? percentile(writes, 0.99) / percentile(single, 0.99) : 0,
            held, percentile(writes, 1.0), back, slowest_back);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--reader")
        return runReader(std::atoi(argv[2]));
    double seconds = 4;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::max(1.0, std::atof(argv[++i]));
        } else {
            std::cerr << "usage: connection_bench [--seconds S]" << std::endl;
            return 2;
        }
    }
    CORBA::ORB_var orb = bench::initOrb("connection_bench");
    // No call of the writer's process waits for ever on a stopped reader.
    omniORB::setClientCallTimeout(5000);
    slowReader(orb, seconds);
    stoppedReaders(orb, seconds);
    orb->destroy();
    return 0;
}
