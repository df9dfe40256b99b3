// The cost of TLS on a corba_cdr connection: records of eight 320 x 240
// camera frames (1.8 MB) through an OutPort/InPort pair between two
// processes, over TLS and over plain TCP, rounds taking turns in one run.
// Prints records per second and CPU per record (writer and reader
// together), and TLS against plain as ratios.
//
//   tls_bench [--records N] [--rounds R] [--host ADDR]
//             [--reader-netns NAME --reader-host ADDR]
//
// --host is where the writer listens (default 127.0.0.1); with
// --reader-netns the reader runs in that network namespace (ip netns exec),
// listening on --reader-host, so the records cross a link between "hosts"
// (bench/tls-between-hosts makes two).
//
// The program makes a fleet's certificates with scripts/make-certs in a
// temporary folder and starts itself as the reader for every measurement:
// a plain reader, or one serving TLS only. The writer serves both.
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/SecureTransport.h>

#include "BenchProcesses.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::nowNs;
using bench::rootPoa;

const CORBA::ULong kEndMarker = 0xffffffffu;
const int kWarmUpRecords = 10;

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// omniORB's lines at ORB start, less the TLS transport's notice that a
// plain ORB has no TLS.
void passOrbMessage(const char* message)
{
    if (message != nullptr && !RTC::tls::isPlainOrbNotice(message))
        std::fputs(message, stderr);
}

// An ORB for records of up to 64 MiB listening on host, with TLS from conf
// ("" for plain). Exits with a line when the TLS settings cannot be used.
CORBA::ORB_ptr initOrb(const std::string& conf, const std::string& host)
{
    RTC::tls::Settings settings;
    if (!conf.empty()) {
        std::vector<std::string> problems;
        bool fatal = false;
        settings = RTC::tls::toolSettings(conf, problems, fatal);
        std::string problem;
        if (fatal || !RTC::tls::prepareOrb(settings, problem)) {
            std::cerr << "tls_bench: " << (problems.empty() ? problem : problems.front())
                      << std::endl;
            std::exit(1);
        }
    }
    std::vector<std::string> args = RTC::tls::orbArguments(
        settings, {"-ORBendPoint", "giop:tcp:" + host + ":", "-ORBgiopMaxMsgSize", "67108864"});
    std::vector<char*> argv;
    std::string program = "tls_bench";
    argv.push_back(&program[0]);
    for (auto& arg : args)
        argv.push_back(&arg[0]);
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    omniORB::setLogFunction(passOrbMessage);
    CORBA::ORB_ptr orb = CORBA::ORB_init(argc, argv.data());
    omniORB::setLogFunction(nullptr);
    PortableServer::POA_var poa = rootPoa(orb);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
    return orb;
}

void makeRecord(RTC::MultiCameraImages& record)
{
    record.tm.sec = 0;
    record.tm.nsec = 0;
    record.images.length(8);
    for (CORBA::ULong slot = 0; slot < 8; ++slot) {
        RTC::CameraImage& img = record.images[slot];
        img.width = 320;
        img.height = 240;
        img.bpp = 24;
        img.pixels.length(320u * 240u * 3u);
        for (CORBA::ULong i = 0; i < img.pixels.length(); ++i)
            img.pixels[i] = static_cast<CORBA::Octet>(i + slot);
    }
}

// The reader: prints its port's reference, reads until the end marker, then
// prints the records read after the warm-up and the CPU seconds they took.
int runReader(const std::string& host, const std::string& conf)
{
    CORBA::ORB_var orb = initOrb(conf, host);
    PortableServer::POA_var poa = rootPoa(orb);
    RTC::MultiCameraImages value;
    RTC::InPort<RTC::MultiCameraImages> port("in", value);
    port.activatePort(poa);
    CORBA::String_var ior = orb->object_to_string(port.getPortRef());
    std::cout << ior.in() << std::endl;
    int received = 0;
    double cpu_begin = 0;
    for (;;) {
        if (!port.isNew()) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            continue;
        }
        port.read();
        if (value.tm.sec == kEndMarker)
            break;
        if (++received == kWarmUpRecords)
            cpu_begin = cpuSeconds();
    }
    std::cout << received - kWarmUpRecords << " " << cpuSeconds() - cpu_begin << std::endl;
    port.deactivatePort();
    orb->destroy();
    return 0;
}

struct Figures {
    double records_per_s = 0;
    double cpu_ms_per_record = 0; // writer and reader
};

struct Placement {
    std::string host = "127.0.0.1";
    std::string readerHost = "127.0.0.1";
    std::string readerNetns; // "" = this namespace
};

Figures measure(CORBA::ORB_ptr orb, const Placement& where, const std::string& reader_conf,
                int records)
{
    Figures figures;
    std::vector<std::string> args;
    if (!where.readerNetns.empty())
        args = {"--in-netns", where.readerNetns};
    args.insert(args.end(), {"--reader", where.readerHost});
    if (!reader_conf.empty())
        args.push_back(reader_conf);
    bench::SelfProcess reader(args);
    const std::string ior = reader.line();
    CORBA::Object_var object = orb->string_to_object(ior.c_str());
    RTC::PortService_var inport = RTC::PortService::_narrow(object);

    PortableServer::POA_var poa = rootPoa(orb);
    RTC::MultiCameraImages value;
    makeRecord(value);
    auto* outport = new RTC::OutPort<RTC::MultiCameraImages>("out", value);
    outport->activatePort(poa);
    RTC::ConnectorProfile profile;
    profile.name = CORBA::string_dup("tls_bench");
    profile.connector_id = CORBA::string_dup("");
    profile.ports.length(2);
    profile.ports[0] = RTC::PortService::_duplicate(outport->getPortRef());
    profile.ports[1] = RTC::PortService::_duplicate(inport);
    if (outport->getPortRef()->connect(profile) == RTC::RTC_OK) {
        for (int i = 0; i < kWarmUpRecords; ++i)
            outport->write();
        const double cpu_begin = cpuSeconds();
        const std::uint64_t begin = nowNs();
        for (int i = 0; i < records; ++i)
            outport->write();
        const double seconds = (nowNs() - begin) / 1e9;
        const double writer_cpu = cpuSeconds() - cpu_begin;
        value.tm.sec = kEndMarker;
        outport->write();
        std::istringstream summary(reader.line());
        int read = 0;
        double reader_cpu = 0;
        summary >> read >> reader_cpu;
        figures.records_per_s = records / seconds;
        figures.cpu_ms_per_record = read > 0 ? (writer_cpu + reader_cpu) * 1000.0 / records : 0;
    } else {
        std::cerr << "tls_bench: ports do not connect" << std::endl;
        reader.signal(SIGTERM);
    }
    reader.wait();
    outport->deactivatePort();
    outport->_remove_ref();
    return figures;
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The fleet's certificates and the two settings files, in a fresh folder.
std::string makeFleet(std::string& writer_conf, std::string& reader_conf)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tls_bench-XXXXXX").string();
    const char* dir = ::mkdtemp(&pattern[0]);
    if (dir == nullptr)
        return "";
    const std::string fleet = std::string(dir) + "/fleet";
    const std::string command = "'" SKYPLAN_SOURCE_DIR "/scripts/make-certs' '" + fleet +
        "' --hosts 127.0.0.1 --tools '' >/dev/null";
    if (std::system(command.c_str()) != 0)
        return "";
    const std::string keys = "corba.ssl.certificate_authority_file: " + fleet + "/ca.crt\n" +
        "corba.ssl.key_file: " + fleet + "/127.0.0.1.pem\n";
    writer_conf = std::string(dir) + "/writer.conf";
    reader_conf = std::string(dir) + "/reader.conf";
    std::ofstream(writer_conf) << keys << "corba.ssl.mode: tls_and_plain\n";
    std::ofstream(reader_conf) << keys;
    return dir;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--reader")
        return runReader(argv[2], argc >= 4 ? argv[3] : "");
    if (argc >= 4 && std::string(argv[1]) == "--in-netns") {
        // The reader in another namespace: this process becomes it there.
        char self[4096];
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return 1;
        self[length] = '\0';
        std::vector<char*> command{const_cast<char*>("ip"), const_cast<char*>("netns"),
                                   const_cast<char*>("exec"), argv[2], self};
        for (int i = 3; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        ::execvp("ip", command.data());
        std::cerr << "tls_bench: cannot run ip netns exec" << std::endl;
        return 1;
    }
    int records = 100;
    int rounds = 5;
    Placement where;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--records" && i + 1 < argc) {
            records = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--host" && i + 1 < argc) {
            where.host = argv[++i];
        } else if (arg == "--reader-host" && i + 1 < argc) {
            where.readerHost = argv[++i];
        } else if (arg == "--reader-netns" && i + 1 < argc) {
            where.readerNetns = argv[++i];
        } else {
            std::cerr
                << "usage: tls_bench [--records N] [--rounds R] [--host ADDR] [--reader-netns NAME "
                   "--reader-host ADDR]"
                << std::endl;
            return 2;
        }
    }
    std::string writer_conf, reader_conf;
    const std::string dir = makeFleet(writer_conf, reader_conf);
    if (dir.empty()) {
        std::cerr << "tls_bench: cannot make certificates (scripts/make-certs, openssl)"
                  << std::endl;
        return 1;
    }
    CORBA::ORB_var orb = initOrb(writer_conf, where.host);
    std::vector<double> plain_rate, tls_rate, plain_cpu, tls_cpu, rate_ratio, cpu_ratio;
    for (int round = 0; round < rounds; ++round) {
        const Figures plain = measure(orb, where, "", records);
        const Figures tls = measure(orb, where, reader_conf, records);
        plain_rate.push_back(plain.records_per_s);
        tls_rate.push_back(tls.records_per_s);
        plain_cpu.push_back(plain.cpu_ms_per_record);
        tls_cpu.push_back(tls.cpu_ms_per_record);
        if (plain.records_per_s > 0 && plain.cpu_ms_per_record > 0) {
            rate_ratio.push_back(tls.records_per_s / plain.records_per_s);
            cpu_ratio.push_back(tls.cpu_ms_per_record / plain.cpu_ms_per_record);
        }
    }
    const std::string reader_place =
        where.readerHost + (where.readerNetns.empty() ? "" : " in namespace " + where.readerNetns);
    std::printf(
        "MultiCameraImages 8 x 320 x 240 x 3 (1.8 MB) over corba_cdr, writer on %s, reader on %s, "
        "%d rounds of %d records (medians over rounds)\n",
        where.host.c_str(), reader_place.c_str(), rounds, records);
    std::printf("  plain TCP  %8.1f rec/s   CPU %6.2f ms per record (writer + reader)\n",
                medianOf(plain_rate), medianOf(plain_cpu));
    std::printf("  TLS        %8.1f rec/s   CPU %6.2f ms per record (writer + reader)\n",
                medianOf(tls_rate), medianOf(tls_cpu));
    std::printf("  ratio      records/s %.2f of plain, CPU per record %.2f x plain\n",
                medianOf(rate_ratio), medianOf(cpu_ratio));
    orb->destroy();
    std::filesystem::remove_all(dir);
    return 0;
}
