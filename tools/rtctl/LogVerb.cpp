// log: the records of one or more OutPorts, with their arrival times, into
// a record log (RecordLog.h) that replay plays back.
#include "DataRecords.h"
#include "Receivers.h"
#include "RecordLog.h"
#include "VerbOptions.h"
#include "VerbTable.h"

#include <iostream>

namespace rtctl {

namespace {

struct LogOptions {
    std::vector<std::string> sources;
    std::string out;
    long count = 0; // records in all; 0: until stopped or the duration
    double duration = 0; // 0: none
    Properties properties;
};

LogOptions parseLog(const std::vector<std::string>& args)
{
    LogOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--out")
            options.out = optionValue(args, i);
        else if (arg == "--count")
            options.count =
                static_cast<long>(parseNumber(arg, optionValue(args, i), 1, kMaxRecordCount, true));
        else if (arg == "--duration")
            options.duration = parseNumber(arg, optionValue(args, i), 0, kMaxTimeoutSeconds);
        else if (takePropertyOption(args, i, options.properties))
            continue;
        else if (arg.compare(0, 2, "--") != 0)
            options.sources.push_back(arg);
        else
            throw UsageError("unexpected argument " + arg);
    }
    if (options.sources.empty() || options.out.empty())
        throw UsageError("log needs COMP:PORT... and --out FILE");
    return options;
}

int logVerb(Client& client, const std::vector<std::string>& args)
{
    LogOptions options = parseLog(args);
    std::vector<PortInfo> sources;
    for (const std::string& label : options.sources) {
        PortInfo info = describePort(client, label);
        if (info.portType != "DataOutPort")
            throw Error(label + " is not an OutPort");
        sources.push_back(info);
    }
    RecordLogWriter writer;
    std::string problem;
    if (!writer.open(options.out, problem))
        throw Error(problem);
    // Records come in the byte order the connection negotiates: little, as
    // rtctl's ports ask for by default.
    Properties overrides = options.properties;
    overrides.insert(overrides.begin(), {"dataport.serializer.cdr.endian", "little"});
    std::vector<std::uint32_t> ids;
    for (const PortInfo& info : sources)
        ids.push_back(writer.addStream(info.label, info.dataType, true));

    StopSignal stop;
    Receivers receivers(client, sources, overrides, "log");
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = options.duration > 0
        ? start +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(options.duration))
        : std::chrono::steady_clock::time_point::max();
    std::vector<unsigned long> counts(sources.size(), 0);
    long total = 0;
    std::size_t source = 0;
    RawRecord record;
    std::uint64_t arrival = 0;
    auto flushed = start;
    while ((options.count == 0 || total < options.count) &&
           receivers.next(deadline, source, record, arrival)) {
        writer.addRecord(ids[source], arrival, record.bytes.data(), record.bytes.size());
        ++counts[source];
        ++total;
        // Whole records reach the file at least twice a second, for a reader
        // after a crash.
        const auto now = std::chrono::steady_clock::now();
        if (now - flushed > std::chrono::milliseconds(500)) {
            if (!writer.flush())
                throw Error("cannot write " + options.out + " (disk full?)");
            flushed = now;
        }
    }
    if (!writer.close())
        throw Error("cannot write all of " + options.out);
    for (std::size_t i = 0; i < sources.size(); ++i)
        std::cout << counts[i] << " records of " << sources[i].label << " written to "
                  << options.out << std::endl;
    return 0;
}

} // namespace

void registerLogVerb(VerbTable& table)
{
    table.add({"log", "COMP:PORT... --out FILE [--count N] [--duration S]",
               "record what OutPorts write, with arrival times, into FILE (any data type)", logVerb,
               "  --out FILE    rtctl's record log (versioned; an existing log is appended to,\n"
               "                after its last whole record); readable after a crash up to the\n"
               "                last whole record; rtctl print --from FILE shows it\n"
               "  --count N     stop after N records of all ports together\n"
               "  --duration S  stop after S seconds; without it, at Ctrl-C or the count\n"
               "  --property key=value  a property of the connections, as connect takes it\n",
               "data ports"});
}

} // namespace rtctl
