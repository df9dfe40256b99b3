// inject: records into an InPort, through a port of rtctl's own, so the
// target sees an ordinary writer: image records from image files, or a
// record of any data type rtctl knows typed with --value or --json (checked
// against the port's type before anything is sent). With --timestamps each
// record is stamped with the wall clock as it is written.
#include "PortConnection.h"
#include "VerbOptions.h"
#include "VerbTable.h"
#include "ImageRecords.h"
#include "OwnPort.h"
#include "RecordStamps.h"
#include "DataRecords.h"

#include <rtm/ConnectionRules.h>
#include <rtm/DataOutPort.h>

#include <chrono>
#include <thread>

namespace rtctl {

namespace {

struct InjectOptions {
    std::string target;
    std::vector<std::string> images; // --images, one per slot
    std::string image; // --image
    std::string value; // --value
    std::string json; // --json
    bool hasValue = false;
    bool hasJson = false;
    long count = 1;
    double rate = 10;
    bool timestamps = false; // stamp tm with the wall clock at each write
    // Seconds between the last put and the disconnect: the middleware's
    // InPorts drop what their execution context has not read yet with the
    // connection; half a second covers a reader cycling at 2 Hz or faster.
    double linger = 0.5;
    Properties properties; // --property, over the connection's defaults
};

InjectOptions parseInject(const std::vector<std::string>& args)
{
    InjectOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& { return optionValue(args, i); };
        if (arg == "--images") {
            while (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0)
                options.images.push_back(args[++i]);
            if (options.images.empty() || options.images.size() > 8)
                throw UsageError("--images takes one to eight image files, slot A first");
        } else if (arg == "--image")
            options.image = value();
        else if (arg == "--value")
            options.value = value(), options.hasValue = true;
        else if (arg == "--json")
            options.json = value(), options.hasJson = true;
        else if (arg == "--count")
            options.count = static_cast<long>(parseNumber(arg, value(), 1, kMaxRecordCount, true));
        else if (arg == "--rate")
            options.rate = parseNumber(arg, value(), 0, kMaxRate);
        else if (arg == "--timestamps")
            options.timestamps = true;
        else if (arg == "--linger")
            options.linger = parseNumber(arg, value(), 0, kMaxLinger);
        else if (takePropertyOption(args, i, options.properties))
            continue;
        else if (options.target.empty() && arg.compare(0, 2, "--") != 0)
            options.target = arg;
        else
            throw UsageError("unexpected argument " + arg);
    }
    if (options.target.empty())
        throw UsageError("inject needs COMP:PORT");
    const int forms = (options.images.empty() ? 0 : 1) + (options.image.empty() ? 0 : 1) +
        (options.hasValue ? 1 : 0) + (options.hasJson ? 1 : 0);
    if (forms != 1)
        throw UsageError(
            "inject takes one of --images A.png ..., --image X.png, --value V, --json RECORD");
    return options;
}

template <class T>
int injectRecords(Client& client, const PortInfo& target, T& record, const InjectOptions& options)
{
    PortableServer::POA_var poa = activeRootPoa(client.orb());
    OwnPort<RTC::OutPort<T>> port(poa, "rtctl.inject", record);
    const Properties properties = ownConnectionProperties(target.dataType, options.properties);
    connectPorts("rtctl.inject_" + target.label, {port->getPortRef(), target.ref.in()}, properties,
                 "rtctl to " + target.label);

    bool all_taken = true;
    auto next = std::chrono::steady_clock::now();
    for (long i = 0; i < options.count; ++i) {
        if (i > 0 && options.rate > 0) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(1.0 / options.rate));
            std::this_thread::sleep_until(next);
        }
        if (options.timestamps)
            stamp(record, wallClockNow());
        all_taken = port->write() && all_taken;
    }
    if (!all_taken)
        throw Error(target.label + " did not take every record");
    // The connection ends when the port goes: give the reader time to read.
    std::this_thread::sleep_for(std::chrono::duration<double>(options.linger));
    return 0;
}

// A record typed on the command line, for any data type rtctl knows.
int injectTyped(Client& client, const InjectOptions& options)
{
    TypedPort target = typedPort(client, options.target, "DataInPort");
    Json fields = typedRecord(*target.spec, options.hasJson ? &options.json : nullptr,
                              options.hasValue ? &options.value : nullptr);
    CORBA::ORB_ptr orb = client.orb();
    DynamicAny::DynAnyFactory_var factory = dynAnyFactory(orb);
    RawRecord record = encodeRecord(orb, factory, target, fields);
    const bool stamped = options.timestamps && fields.is_object() && fields.contains("tm");

    PortableServer::POA_var poa = activeRootPoa(orb);
    OwnPort<RawOutPort> port(poa, "rtctl.inject", target.info.dataType, target.codec);
    Properties overrides = options.properties;
    overrides.insert(overrides.begin(), {"dataport.serializer.cdr.endian", "little"});
    const Properties properties = ownConnectionProperties(target.info.dataType, overrides);
    connectPorts("rtctl.inject_" + target.info.label, {port->getPortRef(), target.info.ref.in()},
                 properties, "rtctl to " + target.info.label);
    bool all_taken = true;
    auto next = std::chrono::steady_clock::now();
    for (long i = 0; i < options.count; ++i) {
        if (i > 0 && options.rate > 0) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(1.0 / options.rate));
            std::this_thread::sleep_until(next);
        }
        if (stamped) {
            const RTC::Time now = wallClockNow();
            fields["tm"] = Json{{"sec", now.sec}, {"nsec", now.nsec}};
            record = encodeRecord(orb, factory, target, fields);
        }
        all_taken = port->write(record) && all_taken;
    }
    if (!all_taken)
        throw Error(target.info.label + " did not take every record");
    std::this_thread::sleep_for(std::chrono::duration<double>(options.linger));
    return 0;
}

int injectVerb(Client& client, const std::vector<std::string>& args)
{
    InjectOptions options = parseInject(args);
    if (options.hasValue || options.hasJson)
        return injectTyped(client, options);
    // The files first: a bad one is reported before anything is contacted.
    RTC::CameraImage image;
    RTC::MultiCameraImages images;
    if (!options.image.empty()) {
        image = imageFromFile(options.image);
    } else {
        images.tm.sec = 0;
        images.tm.nsec = 0;
        images.images.length(static_cast<CORBA::ULong>(options.images.size()));
        for (std::size_t slot = 0; slot < options.images.size(); ++slot)
            images.images[static_cast<CORBA::ULong>(slot)] = imageFromFile(options.images[slot]);
    }

    PortInfo target = describePort(client, options.target);
    if (target.portType != "DataInPort")
        throw Error(options.target + " is not an InPort");
    const char* wanted = options.image.empty() ? kMultiCameraImagesType : kCameraImageType;
    if (!RTC::dataport::sameDataType(target.dataType, wanted))
        throw Error(options.target + " takes " + target.dataType + ", not " + wanted);
    if (!options.image.empty())
        return injectRecords(client, target, image, options);
    return injectRecords(client, target, images, options);
}

} // namespace

void registerInjectVerb(VerbTable& table)
{
    table.add(
        {"inject",
         "COMP:PORT (--images A.png ... H.png | --image X.png | --value V | --json RECORD)\n"
         "      [--count N] [--rate HZ] [--linger S] [--timestamps] [--property key=value]...",
         "send records to an InPort: images from files, or a record of the port's type\n"
         "      (--value for the one field besides the stamp, --json for the whole record, a\n"
         "      missing tm being zero; refused before anything is sent when it does not fit)",
         injectVerb,
         "  --linger S      stay connected S seconds (default 0.5) after the last record, so a\n"
         "                  reader that drops its buffer with the connection reads it first\n"
         "  --timestamps    stamp each record with the wall clock as it is written\n"
         "  --property key=value  a property of the connection, as connect takes it\n",
         "data ports"});
}

} // namespace rtctl
