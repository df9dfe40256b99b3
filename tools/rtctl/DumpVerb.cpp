// dump: the records an OutPort writes, saved as image files (lossless PNG,
// or the JPEG and PNG files records carry), through a port of rtctl's own.
// With --timestamps each record's stamp and arrival go into stamps.csv.
#include "PortConnection.h"
#include "VerbOptions.h"
#include "VerbTable.h"
#include "ImageRecords.h"
#include "OwnPort.h"
#include "RecordStamps.h"

#include <rtm/ConnectionRules.h>
#include <rtm/DataInPort.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

namespace rtctl {

namespace {

struct DumpOptions {
    std::string source;
    std::string dir;
    long count = 0; // 0: until the timeout
    double timeout = 10;
    bool timestamps = false; // stamps.csv beside the images
    bool images = true; // false: count (and stamp) records, save no pictures
    Properties properties; // --property, over the connection's defaults
};

DumpOptions parseDump(const std::vector<std::string>& args)
{
    DumpOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& { return optionValue(args, i); };
        if (arg == "--out")
            options.dir = value();
        else if (arg == "--count")
            options.count = static_cast<long>(parseNumber(arg, value(), 1, kMaxRecordCount, true));
        else if (arg == "--timeout")
            options.timeout = parseNumber(arg, value(), 0, kMaxTimeoutSeconds);
        else if (arg == "--timestamps")
            options.timestamps = true;
        else if (arg == "--no-images")
            options.images = false;
        else if (takePropertyOption(args, i, options.properties))
            continue;
        else if (options.source.empty() && arg.compare(0, 2, "--") != 0)
            options.source = arg;
        else
            throw UsageError("unexpected argument " + arg);
    }
    if (options.source.empty() || options.dir.empty())
        throw UsageError("dump needs COMP:PORT and --out DIR");
    return options;
}

// The wall-clock arrival of each record the port has queued and the dump has
// not read yet, oldest first. Noted by the port's on-received callback, so a
// record that arrives while the dump saves another still gets its own time;
// like the port's buffer it keeps the newest ones when the dump falls behind.
class Arrivals {
public:
    void noteOne()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_times.size() == RTC::InPortBase::kBufferLength)
                m_times.pop_front();
            m_times.push_back(wallClockNow());
        }
        m_arrived.notify_one();
    }

    // The oldest arrival, or false when none came before the deadline.
    bool takeOldest(std::chrono::steady_clock::time_point deadline, RTC::Time& time)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_arrived.wait_until(lock, deadline, [&] { return !m_times.empty(); }))
            return false;
        time = m_times.front();
        m_times.pop_front();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<RTC::Time> m_times;
};

template <class T>
int dumpRecords(Client& client, const PortInfo& source, const DumpOptions& options)
{
    PortableServer::POA_var poa = activeRootPoa(client.orb());
    T record;
    Arrivals arrivals; // outlives the port, whose callback notes into it
    OwnPort<RTC::InPort<T>> port(poa, "rtctl.dump", record);
    port->setOnReceived([&arrivals] { arrivals.noteOne(); });
    std::ofstream stamps;
    if (options.timestamps) {
        const std::string path = (std::filesystem::path(options.dir) / "stamps.csv").string();
        stamps.open(path);
        if (!stamps)
            throw Error("cannot write " + path);
        stamps << "record,stamp,arrival\n";
    }
    const Properties properties = ownConnectionProperties(source.dataType, options.properties);
    connectPorts(source.label + "_rtctl.dump", {source.ref.in(), port->getPortRef()}, properties,
                 source.label + " to rtctl");

    const auto deadline = std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(options.timeout));
    unsigned long received = 0;
    SavedKinds kinds;
    RTC::Time arrival;
    while ((options.count == 0 || received < static_cast<unsigned long>(options.count)) &&
           arrivals.takeOldest(deadline, arrival)) {
        if (!port->read())
            continue;
        if (options.images)
            saveRecord(record, options.dir, received, kinds);
        if (stamps.is_open())
            stamps << received << ',' << stampText(record.tm) << ',' << stampText(arrival) << '\n';
        ++received;
    }
    port->setOnReceived(nullptr);
    if (stamps.is_open()) {
        stamps.flush();
        if (!stamps)
            throw Error("cannot write all of stamps.csv in " + options.dir);
    }
    std::cout << received << " records written to " << options.dir << std::endl;
    if (options.count > 0 && received < static_cast<unsigned long>(options.count))
        throw Error("dump: " + std::to_string(received) + " of " + std::to_string(options.count) +
                    " records arrived within " + std::to_string(options.timeout) + " s");
    return 0;
}

int dumpVerb(Client& client, const std::vector<std::string>& args)
{
    DumpOptions options = parseDump(args);
    PortInfo source = describePort(client, options.source);
    if (source.portType != "DataOutPort")
        throw Error(options.source + " is not an OutPort");
    std::error_code error;
    std::filesystem::create_directories(options.dir, error);
    if (error)
        throw Error("cannot create " + options.dir + ": " + error.message());

    if (RTC::dataport::sameDataType(source.dataType, kCameraImageType))
        return dumpRecords<RTC::CameraImage>(client, source, options);
    if (RTC::dataport::sameDataType(source.dataType, kMultiCameraImagesType))
        return dumpRecords<RTC::MultiCameraImages>(client, source, options);
    throw Error(options.source + " writes " + source.dataType +
                ", which dump cannot save as images");
}

} // namespace

void registerDumpVerb(VerbTable& table)
{
    table.add(
        {"dump",
         "COMP:PORT --out DIR [--count N] [--timeout S] [--timestamps] [--no-images]\n"
         "      [--property key=value]...",
         "save the images an OutPort writes: raw pixels (format \"\", bgr, rgb, gray, mono;\n"
         "      channels from the payload's size) as PNG, jpeg and png payloads as they came;\n"
         "      says which it saved; --timestamps adds stamps.csv (record, its stamp, its\n"
         "      arrival), --no-images saves no pictures; --property sets a property of its "
         "connection,\n"
         "      as connect does",
         dumpVerb, "", "data ports"});
}

} // namespace rtctl
