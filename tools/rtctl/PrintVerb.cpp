// print: each record an OutPort writes, as it arrives, one line each (its
// stamp and fields, or JSON); or the records of a log file.
#include "DataRecords.h"
#include "Receivers.h"
#include "RecordLog.h"
#include "VerbOptions.h"
#include "VerbTable.h"

#include <iostream>

namespace rtctl {

namespace {

struct PrintOptions {
    std::string source;
    std::string from; // --from LOG
    long count = 0; // 0: until stopped or the timeout
    double timeout = 0; // 0: none
    bool json = false;
    Properties properties;
};

PrintOptions parsePrint(const std::vector<std::string>& args)
{
    PrintOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--count")
            options.count =
                static_cast<long>(parseNumber(arg, optionValue(args, i), 1, kMaxRecordCount, true));
        else if (arg == "--timeout")
            options.timeout = parseNumber(arg, optionValue(args, i), 0, kMaxTimeoutSeconds);
        else if (arg == "--json")
            options.json = true;
        else if (arg == "--from")
            options.from = optionValue(args, i);
        else if (takePropertyOption(args, i, options.properties))
            continue;
        else if (options.source.empty() && arg.compare(0, 2, "--") != 0)
            options.source = arg;
        else
            throw UsageError("unexpected argument " + arg);
    }
    if (options.source.empty() == options.from.empty())
        throw UsageError("print takes COMP:PORT or --from LOG");
    return options;
}

void printRecord(DynamicAny::DynAnyFactory_ptr factory, const TypedPort& port,
                 const RawRecord& record, bool json, const std::string& prefix)
{
    Json fields = recordFields(factory, port, record);
    std::cout << prefix
              << (json ? recordJsonLine(*port.spec, fields) : recordLine(*port.spec, fields))
              << std::endl;
}

int printLog(Client& client, const PrintOptions& options)
{
    RecordLogReader reader;
    std::string problem;
    if (!reader.open(options.from, problem))
        throw Error(problem);
    DynamicAny::DynAnyFactory_var factory = dynAnyFactory(client.orb());
    LogRecord entry;
    long printed = 0;
    while ((options.count == 0 || printed < options.count) && reader.next(entry)) {
        const LogStream* stream = nullptr;
        for (const LogStream& s : reader.streams())
            if (s.id == entry.stream)
                stream = &s;
        TypedPort port;
        port.info.label = stream->label;
        port.info.dataType = stream->dataType;
        port.codec = codecFor(stream->dataType);
        if (port.codec == nullptr) {
            std::cout << stream->label << " " << entry.cdr.size() << " bytes of "
                      << stream->dataType << std::endl;
        } else {
            CORBA::TypeCode_var code = port.codec->typeCode();
            port.spec = fromTypeCode(code);
            RawRecord record{entry.cdr, stream->littleEndian};
            const std::string arrival = std::to_string(entry.arrivalNs / 1000000000ull) + "." +
                std::to_string(1000000000ull + entry.arrivalNs % 1000000000ull).substr(1);
            printRecord(factory, port, record, options.json,
                        options.json ? "" : stream->label + " " + arrival + " ");
        }
        ++printed;
    }
    if (!reader.stopped().empty())
        throw Error(options.from + ": " + reader.stopped() +
                    "; the records before it were printed");
    return 0;
}

int printVerb(Client& client, const std::vector<std::string>& args)
{
    PrintOptions options = parsePrint(args);
    if (!options.from.empty())
        return printLog(client, options);
    TypedPort port = typedPort(client, options.source, "DataOutPort");
    DynamicAny::DynAnyFactory_var factory = dynAnyFactory(client.orb());
    StopSignal stop;
    Receivers receivers(client, {port.info}, options.properties, "print");
    const auto deadline = options.timeout > 0 ? std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                    std::chrono::duration<double>(options.timeout))
                                              : std::chrono::steady_clock::time_point::max();
    long printed = 0;
    std::size_t source = 0;
    RawRecord record;
    std::uint64_t arrival = 0;
    while ((options.count == 0 || printed < options.count) &&
           receivers.next(deadline, source, record, arrival)) {
        printRecord(factory, port, record, options.json, "");
        ++printed;
    }
    if (options.count > 0 && printed < options.count && !StopSignal::raised())
        throw Error("print: " + std::to_string(printed) + " of " + std::to_string(options.count) +
                    " records arrived within " + std::to_string(options.timeout) + " s");
    return 0;
}

} // namespace

void registerPrintVerb(VerbTable& table)
{
    table.add({"print", "COMP:PORT [--count N] [--timeout S] [--json] | --from LOG [--json]",
               "print each record an OutPort writes as it arrives: its stamp and fields", printVerb,
               "  --count N    stop after N records (exit 1 if fewer came within the timeout)\n"
               "  --timeout S  stop after S seconds; without it, at Ctrl-C or the count\n"
               "  --json       one JSON object a record\n"
               "  --from LOG   the records of a file rtctl log wrote, with their ports and\n"
               "               arrival times\n"
               "  --property key=value  a property of the connection, as connect takes it\n"
               "Octet sequences longer than 64 (pixels) print as their length.\n",
               "data ports"});
}

} // namespace rtctl
