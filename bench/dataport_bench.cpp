// Data-port throughput and latency between two processes, against a plain
// loopback TCP transfer of the same bytes with one acknowledgement per record
// measured in the same run. Both transports send a few warm-up records
// before they are timed; the ratios are medians of each round's ratio.
//
//   dataport_bench [--records N] [--rounds R]
//
// The program starts itself as the reader process for every measurement.
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

#include "BenchProcesses.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::nowNs;
using bench::rootPoa;

const CORBA::ULong kEndMarker = 0xffffffffu;
// Records sent before the measurement on either transport, so neither is
// timed while its connection and buffers are still being set up.
const int kWarmUpRecords = 10;

void stamp(RTC::Time& tm, std::uint64_t ns)
{
    tm.sec = static_cast<CORBA::ULong>(ns / 1000000000u);
    tm.nsec = static_cast<CORBA::ULong>(ns % 1000000000u);
}

std::uint64_t stampNs(const RTC::Time& tm)
{
    return std::uint64_t(tm.sec) * 1000000000u + tm.nsec;
}

// Latency figures in microseconds: "median p99".
std::string latencySummary(std::vector<double> latencies_us)
{
    if (latencies_us.empty())
        return "0 0";
    std::sort(latencies_us.begin(), latencies_us.end());
    double median = latencies_us[latencies_us.size() / 2];
    double p99 = latencies_us[std::min(latencies_us.size() - 1, latencies_us.size() * 99 / 100)];
    std::ostringstream out;
    out << median << " " << p99;
    return out.str();
}

RTC::CameraImage image(unsigned short width, unsigned short height, unsigned char seed)
{
    RTC::CameraImage img;
    img.tm.sec = 0;
    img.tm.nsec = 0;
    img.width = width;
    img.height = height;
    img.bpp = 24;
    img.format = "";
    img.fDiv = 0;
    img.pixels.length(CORBA::ULong(width) * height * 3u);
    for (CORBA::ULong i = 0; i < img.pixels.length(); ++i)
        img.pixels[i] = static_cast<CORBA::Octet>(i + seed);
    return img;
}

void makeRecord(RTC::MultiCameraImages& record)
{
    record.images.length(8);
    for (CORBA::ULong slot = 0; slot < 8; ++slot)
        record.images[slot] = image(320, 240, static_cast<unsigned char>(slot));
}

void makeRecord(RTC::CameraImage& record)
{
    record = image(471, 495, 1);
}

template <class T>
std::vector<unsigned char> cdrBytes(const T& record)
{
    cdrMemoryStream out(0, true);
    record >>= out;
    const unsigned char* begin = static_cast<const unsigned char*>(out.bufPtr());
    return std::vector<unsigned char>(begin, begin + out.bufSize());
}

// ---- reader processes -------------------------------------------------------

template <class T>
int runPortReader()
{
    CORBA::ORB_var orb = bench::initOrb("dataport_bench");
    PortableServer::POA_var poa = rootPoa(orb);
    T value;
    RTC::InPort<T> port("in", value);
    port.activatePort(poa);
    CORBA::String_var ior = orb->object_to_string(port.getPortRef());
    std::cout << ior.in() << std::endl;

    std::vector<double> latencies_us;
    int received = 0;
    for (;;) {
        if (!port.isNew()) {
            std::this_thread::yield(); // as eager as a reader can be, without starving the ORB
            continue;
        }
        port.read();
        std::uint64_t now = nowNs();
        if (value.tm.sec == kEndMarker)
            break;
        if (++received > kWarmUpRecords)
            latencies_us.push_back((now - stampNs(value.tm)) / 1000.0);
    }
    std::cout << latencies_us.size() << " " << latencySummary(latencies_us) << std::endl;
    port.deactivatePort();
    orb->destroy();
    return 0;
}

bool readFully(int fd, unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t got = ::read(fd, data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeFully(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t sent = ::write(fd, data, size);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

struct TcpHeader {
    std::uint64_t sent_ns;
    std::uint32_t size;
    std::uint32_t last;
};

int runTcpReader()
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::cerr << "dataport_bench: cannot listen on loopback: " << std::strerror(errno)
                  << std::endl;
        return 1;
    }
    std::cout << ntohs(address.sin_port) << std::endl;
    int peer = ::accept(listener, nullptr, nullptr);
    int one = 1;
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

    std::vector<unsigned char> record;
    std::vector<double> latencies_us;
    int received = 0;
    TcpHeader header{};
    while (readFully(peer, reinterpret_cast<unsigned char*>(&header), sizeof(header))) {
        record.resize(header.size);
        if (!readFully(peer, record.data(), record.size()))
            break;
        std::uint64_t now = nowNs();
        unsigned char ack = 1;
        writeFully(peer, &ack, 1);
        if (header.last)
            break;
        if (++received > kWarmUpRecords)
            latencies_us.push_back((now - header.sent_ns) / 1000.0);
    }
    std::cout << latencies_us.size() << " " << latencySummary(latencies_us) << std::endl;
    ::close(peer);
    ::close(listener);
    return 0;
}

// ---- the measuring process ---------------------------------------------------

// A reader process: this program again, in the role given.
struct Reader : bench::SelfProcess {
    explicit Reader(const char* role)
        : bench::SelfProcess({"--reader", role})
    { }
    void finish() { wait(); }
};

struct Figures {
    double records_per_s = 0;
    double mb_per_s = 0;
    double median_us = 0;
    double p99_us = 0;
    std::size_t read = 0;
};

void parseReaderSummary(const std::string& summary, Figures& figures)
{
    std::istringstream in(summary);
    in >> figures.read >> figures.median_us >> figures.p99_us;
}

Figures measureTcp(const std::vector<unsigned char>& bytes, int records)
{
    Figures figures;
    Reader reader("tcp");
    int port = std::atoi(reader.line().c_str());
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port <= 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        std::cerr << "dataport_bench: no TCP reader" << std::endl;
        return figures;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

    std::uint64_t begin = 0;
    const int total = kWarmUpRecords + records;
    for (int i = 0; i <= total; ++i) {
        if (i == kWarmUpRecords)
            begin = nowNs();
        TcpHeader header{nowNs(), static_cast<std::uint32_t>(bytes.size()), i == total ? 1u : 0u};
        unsigned char ack = 0;
        if (!writeFully(fd, reinterpret_cast<unsigned char*>(&header), sizeof(header)) ||
            !writeFully(fd, bytes.data(), bytes.size()) || !readFully(fd, &ack, 1))
            break;
        if (i == total - 1) {
            double seconds = (nowNs() - begin) / 1e9;
            figures.records_per_s = records / seconds;
            figures.mb_per_s = figures.records_per_s * bytes.size() / 1e6;
        }
    }
    parseReaderSummary(reader.line(), figures);
    ::close(fd);
    return figures;
}

template <class T>
Figures measurePorts(CORBA::ORB_ptr orb, const char* role, std::size_t record_size, int records)
{
    Figures figures;
    Reader reader(role);
    std::string ior = reader.line();
    CORBA::Object_var object = orb->string_to_object(ior.c_str());
    RTC::PortService_var inport = RTC::PortService::_narrow(object);

    PortableServer::POA_var poa = rootPoa(orb);
    T value;
    makeRecord(value);
    // On the heap: the POA frees the port once a call still running on it
    // (the reader's notify_disconnect) is done.
    RTC::OutPort<T>* outport = new RTC::OutPort<T>("out", value);
    outport->activatePort(poa);

    RTC::ConnectorProfile profile;
    profile.name = CORBA::string_dup("bench");
    profile.connector_id = CORBA::string_dup("");
    profile.ports.length(2);
    profile.ports[0] = RTC::PortService::_duplicate(outport->getPortRef());
    profile.ports[1] = RTC::PortService::_duplicate(inport);
    if (outport->getPortRef()->connect(profile) == RTC::RTC_OK) {
        for (int i = 0; i < kWarmUpRecords; ++i) {
            stamp(value.tm, nowNs());
            outport->write();
        }
        std::uint64_t begin = nowNs();
        for (int i = 0; i < records; ++i) {
            stamp(value.tm, nowNs());
            outport->write();
        }
        double seconds = (nowNs() - begin) / 1e9;
        figures.records_per_s = records / seconds;
        figures.mb_per_s = figures.records_per_s * record_size / 1e6;
        value.tm.sec = kEndMarker;
        outport->write();
        parseReaderSummary(reader.line(), figures);
    } else {
        std::cerr << "dataport_bench: ports do not connect" << std::endl;
        reader.signal(SIGTERM); // it would wait for records forever
    }
    reader.finish();
    outport->deactivatePort();
    outport->_remove_ref();
    return figures;
}

void printRow(const char* transport, const Figures& f)
{
    std::printf("  %-10s %10.1f rec/s %9.1f MB/s   latency median %8.1f us  p99 %8.1f us  (%zu "
                "read in all)\n",
                transport, f.records_per_s, f.mb_per_s, f.median_us, f.p99_us, f.read);
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each figure is the median over the rounds; the two transports take turns,
// so a change in the machine's load meets both alike.
Figures medianFigures(const std::vector<Figures>& rounds)
{
    Figures median;
    std::vector<double> rates, mbs, medians, p99s;
    for (const Figures& f : rounds) {
        rates.push_back(f.records_per_s);
        mbs.push_back(f.mb_per_s);
        medians.push_back(f.median_us);
        p99s.push_back(f.p99_us);
        median.read += f.read;
    }
    median.records_per_s = medianOf(rates);
    median.mb_per_s = medianOf(mbs);
    median.median_us = medianOf(medians);
    median.p99_us = medianOf(p99s);
    return median;
}

// The ratio of one figure, port against TCP, in each round.
std::vector<double> roundRatios(const std::vector<Figures>& ports, const std::vector<Figures>& tcp,
                                double Figures::*figure)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ports.size() && i < tcp.size(); ++i)
        if (tcp[i].*figure > 0)
            ratios.push_back(ports[i].*figure / (tcp[i].*figure));
    return ratios;
}

std::string ratioRange(std::vector<double> ratios)
{
    if (ratios.empty())
        return "-";
    std::sort(ratios.begin(), ratios.end());
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f-%.2f", ratios.front(), ratios.back());
    return text;
}

template <class T>
void compare(CORBA::ORB_ptr orb, const char* title, const char* role, int records, int rounds)
{
    T record;
    makeRecord(record);
    std::vector<unsigned char> bytes = cdrBytes(record);
    std::vector<Figures> tcp_rounds, port_rounds;
    for (int round = 0; round < rounds; ++round) {
        tcp_rounds.push_back(measureTcp(bytes, records));
        port_rounds.push_back(measurePorts<T>(orb, role, bytes.size(), records));
    }
    Figures tcp = medianFigures(tcp_rounds);
    Figures ports = medianFigures(port_rounds);
    // Each round's ratio compares two runs back to back, under the same load;
    // the median of those is steadier than the ratio of separate medians.
    std::vector<double> rate_ratios = roundRatios(port_rounds, tcp_rounds, &Figures::records_per_s);
    std::vector<double> latency_ratios = roundRatios(port_rounds, tcp_rounds, &Figures::median_us);
    std::printf("%s: %zu bytes per record, %d rounds of %d records (medians over rounds)\n", title,
                bytes.size(), rounds, records);
    printRow("tcp", tcp);
    printRow("dataport", ports);
    std::printf("  ratio      records/s %.2f of TCP, median latency %.2f x TCP"
                "   (per round: %s of TCP, %s x TCP)\n\n",
                medianOf(rate_ratios), medianOf(latency_ratios), ratioRange(rate_ratios).c_str(),
                ratioRange(latency_ratios).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--reader") {
        std::string role = argv[2];
        if (role == "tcp")
            return runTcpReader();
        if (role == "multi")
            return runPortReader<RTC::MultiCameraImages>();
        if (role == "image")
            return runPortReader<RTC::CameraImage>();
        std::cerr << "dataport_bench: unknown reader " << role << std::endl;
        return 2;
    }
    int records = 200;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--records" && i + 1 < argc)
            records = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else {
            std::cerr << "usage: dataport_bench [--records N] [--rounds R]" << std::endl;
            return 2;
        }
    }

    CORBA::ORB_var orb = bench::initOrb("dataport_bench");
    compare<RTC::MultiCameraImages>(orb, "MultiCameraImages 8 x 320 x 240 x 3", "multi", records,
                                    rounds);
    compare<RTC::CameraImage>(orb, "CameraImage 471 x 495 x 3", "image", records, rounds);
    orb->destroy();
    return 0;
}
