// replay: the records of a record log written again to InPorts, at their
// recorded timing or a fixed rate; the log's ports, in the order they first
// appear, go to the ports given.
#include "DataRecords.h"
#include "OwnPort.h"
#include "RecordLog.h"
#include "VerbOptions.h"
#include "VerbTable.h"

#include <rtm/ConnectionRules.h>

#include <iostream>
#include <map>
#include <thread>

namespace rtctl {

namespace {

struct ReplayOptions {
    std::string file;
    std::vector<std::string> targets;
    double rate = 0; // 0: recorded timing
    double linger = 0.5;
    Properties properties;
};

ReplayOptions parseReplay(const std::vector<std::string>& args)
{
    ReplayOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--rate")
            options.rate = parseNumber(arg, optionValue(args, i), 0, kMaxRate);
        else if (arg == "--linger")
            options.linger = parseNumber(arg, optionValue(args, i), 0, kMaxLinger);
        else if (takePropertyOption(args, i, options.properties))
            continue;
        else if (arg.compare(0, 2, "--") == 0)
            throw UsageError("unexpected argument " + arg);
        else if (options.file.empty())
            options.file = arg;
        else
            options.targets.push_back(arg);
    }
    if (options.file.empty() || options.targets.empty())
        throw UsageError("replay needs FILE and COMP:PORT...");
    return options;
}

struct Target {
    PortInfo info;
    std::unique_ptr<OwnPort<RawOutPort>> port;
};

int replayVerb(Client& client, const std::vector<std::string>& args)
{
    ReplayOptions options = parseReplay(args);
    // A first pass: the ports the log holds, and that it reads to the end.
    std::vector<std::string> labels;
    std::map<std::uint32_t, std::size_t> target_of; // stream id -> target
    std::map<std::uint32_t, LogStream> streams;
    {
        RecordLogReader reader;
        std::string problem;
        if (!reader.open(options.file, problem))
            throw Error(problem);
        LogRecord record;
        while (reader.next(record)) { }
        for (const LogStream& s : reader.streams()) {
            std::size_t at = 0;
            while (at < labels.size() && labels[at] != s.label)
                ++at;
            if (at == labels.size())
                labels.push_back(s.label);
            target_of[s.id] = at;
            streams[s.id] = s;
        }
        if (!reader.stopped().empty())
            std::cerr << "rtctl: " << options.file << ": " << reader.stopped()
                      << "; replaying the records before it" << std::endl;
    }
    if (labels.size() != options.targets.size()) {
        std::string list;
        for (const std::string& label : labels)
            list += " " + label;
        throw UsageError(options.file + " holds " + std::to_string(labels.size()) +
                         " port(s), one target each in this order:" + list);
    }

    std::vector<Target> targets(labels.size());
    PortableServer::POA_var poa = activeRootPoa(client.orb());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        targets[i].info = describePort(client, options.targets[i]);
        if (targets[i].info.portType != "DataInPort")
            throw Error(options.targets[i] + " is not an InPort");
        for (const auto& [id, stream] : streams)
            if (target_of[id] == i &&
                !RTC::dataport::sameDataType(stream.dataType, targets[i].info.dataType))
                throw Error(options.targets[i] + " takes " + targets[i].info.dataType + ", not " +
                            stream.dataType + " (" + stream.label + " in the log)");
        const std::string name = "rtctl.replay" + std::to_string(i);
        targets[i].port = std::make_unique<OwnPort<RawOutPort>>(
            poa, name.c_str(), targets[i].info.dataType, codecFor(targets[i].info.dataType));
    }
    for (Target& target : targets) {
        const Properties properties =
            ownConnectionProperties(target.info.dataType, options.properties);
        connectPorts("rtctl.replay_" + target.info.label,
                     {(*target.port)->getPortRef(), target.info.ref.in()}, properties,
                     "rtctl to " + target.info.label);
    }

    RecordLogReader reader;
    std::string problem;
    if (!reader.open(options.file, problem))
        throw Error(problem);
    StopSignal stop;
    LogRecord entry;
    std::vector<unsigned long> counts(targets.size(), 0);
    bool all_taken = true;
    bool first = true;
    std::uint64_t first_arrival = 0;
    auto start = std::chrono::steady_clock::now();
    unsigned long index = 0;
    while (!StopSignal::raised() && reader.next(entry)) {
        if (first) {
            first_arrival = entry.arrivalNs;
            start = std::chrono::steady_clock::now();
            first = false;
        }
        const auto offset = options.rate > 0
            ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(static_cast<double>(index) / options.rate))
            : std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::nanoseconds(
                      entry.arrivalNs >= first_arrival ? entry.arrivalNs - first_arrival : 0));
        std::this_thread::sleep_until(start + offset);
        const std::size_t t = target_of[entry.stream];
        RawRecord record{std::move(entry.cdr), streams[entry.stream].littleEndian};
        all_taken = (*targets[t].port)->write(record) && all_taken;
        ++counts[t];
        ++index;
    }
    // The connection ends when the port goes: give the reader time to read.
    std::this_thread::sleep_for(std::chrono::duration<double>(options.linger));
    for (std::size_t i = 0; i < targets.size(); ++i)
        std::cout << counts[i] << " records of " << labels[i] << " written to "
                  << options.targets[i] << std::endl;
    if (!all_taken)
        throw Error("not every record was taken");
    return 0;
}

} // namespace

void registerReplayVerb(VerbTable& table)
{
    table.add({"replay", "FILE COMP:PORT... [--rate HZ] [--linger S]",
               "write the records of a log to InPorts at their recorded timing", replayVerb,
               "  COMP:PORT    one a port of the log, in the order the log first names them\n"
               "               (rtctl print --from FILE shows them)\n"
               "  --rate HZ    a fixed rate instead of the recorded timing\n"
               "  --linger S   stay connected S seconds after the last record (default 0.5)\n"
               "  --property key=value  a property of the connections, as connect takes it\n",
               "data ports"});
}

} // namespace rtctl
