// rtctl's data-port verbs: connect and disconnect two ports; inject records
// into an InPort from image files; dump the records an OutPort writes as
// image files (lossless PNG, or the JPEG and PNG files records carry). inject and dump bring their own port object into the
// connection, so the target sees an ordinary writer or reader. With
// --timestamps inject stamps each record with the wall clock as it writes
// it, and dump notes each record's stamp and arrival in stamps.csv.
#include "Client.h"
#include "ImageHeader.h"
#include "ImageFile.h"
#include "VerbTable.h"

#include "../../runtime/src/dataport/ConnectionPolicy.h"
#include "../../runtime/src/dataport/ConnectorPolicy.h"

#include <coil/Time.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace rtctl {

namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

const char* const kCameraImageType = "IDL:RTC/CameraImage:1.0";
const char* const kMultiCameraImagesType = "IDL:RTC/MultiCameraImages:1.0";

struct PortInfo {
    std::string label; // as typed: "Comp0:port"
    RTC::PortService_var ref;
    std::string portType; // "DataInPort", "DataOutPort", "CorbaPort", ...
    std::string dataType; // data ports only
    bool allowsDuplicates = false; // the port's dataport.allow_dup_connection
};

std::string property(const SDOPackage::NVList& list, const std::string& key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        if (key == list[i].name.in())
            return anyText(list[i].value);
    return "";
}

void setProperty(SDOPackage::NVList& list, const std::string& key, const std::string& value)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        if (key == list[i].name.in()) {
            list[i].value <<= value.c_str();
            return;
        }
    }
    CORBA::ULong at = list.length();
    list.length(at + 1);
    list[at].name = key.c_str();
    list[at].value <<= value.c_str();
}

PortInfo describePort(Client& client, const std::string& label)
{
    PortInfo info;
    info.label = label;
    RTC::RTObject_var comp;
    info.ref = client.resolvePort(label, comp.out());
    try {
        RTC::PortProfile_var profile = info.ref->get_port_profile();
        info.portType = property(profile->properties, "port.port_type");
        info.dataType = property(profile->properties, "dataport.data_type");
        info.allowsDuplicates =
            RTC::dataport::isYes(property(profile->properties, "dataport.allow_dup_connection"));
    } catch (const CORBA::Exception& e) {
        throw Error(label + ": the port does not answer (" + exceptionText(e) + ")");
    }
    return info;
}

bool isDataPort(const PortInfo& port)
{
    return port.portType == "DataInPort" || port.portType == "DataOutPort";
}

// The properties a data-port connection starts from; --property entries
// given by the operator replace them.
Properties dataPortDefaults(const std::string& data_type)
{
    return {{"dataport.interface_type", "corba_cdr"},
            {"dataport.dataflow_type", "push"},
            {"dataport.subscription_type", "flush"},
            {"dataport.data_type", data_type}};
}

// Refuses, with the reason, what the ports would refuse less readably.
void checkDataPortPair(const PortInfo& a, const PortInfo& b)
{
    if (!isDataPort(a) || !isDataPort(b))
        return;
    if (a.portType == b.portType)
        throw Error("cannot connect " + a.label + " to " + b.label + ": both are " + a.portType +
                    "s");
    if (!RTC::dataport::sameDataType(a.dataType, b.dataType))
        throw Error("cannot connect " + a.label + " (" + a.dataType + ") to " + b.label + " (" +
                    b.dataType + "): the data types differ");
}

// Refuses, with the key and value, a property the ports would refuse, and
// warns of the keys they would pass over.
void checkConnectionProperties(const Properties& properties)
{
    RTC::dataport::PropertyMap map(properties.begin(), properties.end());
    for (auto side : {RTC::dataport::Side::OutPort, RTC::dataport::Side::InPort}) {
        RTC::dataport::PolicyReading reading = RTC::dataport::readConnectionPolicy(map, side);
        if (!reading.refusal.empty())
            throw Error("cannot connect: " + reading.refusal);
        if (side == RTC::dataport::Side::OutPort)
            for (const std::string& warning : reading.warnings)
                if (warning.compare(0, 7, "unknown") == 0)
                    std::cerr << "rtctl: warning: " << warning << "\n";
    }
}

// The id of a connection of port a that joins it to port b, or "".
std::string existingConnection(const PortInfo& a, const PortInfo& b)
{
    RTC::ConnectorProfileList_var connectors;
    try {
        connectors = a.ref->get_connector_profiles();
    } catch (const CORBA::Exception& e) {
        throw Error(a.label + ": the port does not answer (" + exceptionText(e) + ")");
    }
    for (CORBA::ULong i = 0; i < connectors->length(); ++i) {
        const RTC::ConnectorProfile& connector = connectors[i];
        for (CORBA::ULong p = 0; p < connector.ports.length(); ++p) {
            try {
                if (connector.ports[p]->_is_equivalent(b.ref))
                    return connector.connector_id.in();
            } catch (const CORBA::Exception&) { }
        }
    }
    return "";
}

// The middleware refuses a second connection of the same two ports unless
// a port or the connection allows it.
void checkDuplicate(const PortInfo& a, const PortInfo& b, const Properties& properties)
{
    for (const auto& entry : properties)
        if (entry.first == "dataport.allow_dup_connection" && RTC::dataport::isYes(entry.second))
            return;
    if (a.allowsDuplicates || b.allowsDuplicates)
        return;
    std::string existing = existingConnection(a, b);
    if (!existing.empty())
        throw Error(a.label + " and " + b.label + " are already connected (connection " + existing +
                    "); --property dataport.allow_dup_connection=YES makes a second connection");
}

std::string connectHelp()
{
    std::ostringstream text;
    text << "Connection properties (--property key=value; values in any letter case, times in "
            "seconds):\n";
    const auto& keys = RTC::dataport::connectionPolicyKeys();
    std::size_t key_width = 3, side_width = 4, type_width = 17, default_width = 7;
    for (const auto& key : keys) {
        key_width = std::max(key_width, std::strlen(key.key));
        side_width = std::max(side_width, std::strlen(key.side));
        type_width = std::max(type_width, std::strlen(key.subscriptions));
        default_width = std::max(default_width, std::strlen(key.defaultValue));
    }
    auto row = [&](const std::string& k, const std::string& side, const std::string& type,
                   const std::string& def, const std::string& values) {
        text << "  " << k << std::string(key_width - k.size() + 2, ' ') << side
             << std::string(side_width - side.size() + 2, ' ') << type
             << std::string(type_width - type.size() + 2, ' ') << def
             << std::string(default_width - def.size() + 2, ' ') << values << "\n";
    };
    row("key", "side", "subscription type", "default", "values");
    for (const auto& key : keys)
        row(key.key, key.side, key.subscriptions, key.defaultValue, key.values);
    text
        << "rtctl fills in dataport.interface_type corba_cdr, dataport.dataflow_type push,\n"
           "dataport.subscription_type flush and the ports' dataport.data_type.\n"
           "dataport.interface_type shared_memory (ports of this runtime, on one host) sends each\n"
           "record through shared memory and only a notice through the ORB. A value not\n"
           "understood is refused; an unknown dataport.* key is passed on with a warning.\n"
           "The same two ports are connected once unless dataport.allow_dup_connection is YES\n"
           "(on either port or as a property). The defaults of dataport.stall_timeout,\n"
           "dataport.give_up_time and dataport.allow_dup_connection are also rtc.conf keys.\n";
    return text.str();
}

std::string connectPorts(const std::string& name, const std::vector<RTC::PortService_ptr>& ports,
                         const Properties& properties, const std::string& what)
{
    RTC::ConnectorProfile profile;
    profile.name = name.c_str();
    profile.connector_id = "";
    profile.ports.length(ports.size());
    for (CORBA::ULong i = 0; i < ports.size(); ++i)
        profile.ports[i] = RTC::PortService::_duplicate(ports[i]);
    for (const auto& entry : properties)
        setProperty(profile.properties, entry.first, entry.second);
    RTC::ReturnCode_t result;
    try {
        result = ports[0]->connect(profile);
    } catch (const CORBA::Exception& e) {
        throw Error("cannot connect " + what + " (" + exceptionText(e) + ")");
    }
    if (result != RTC::RTC_OK)
        throw Error("cannot connect " + what + ": the ports answered " + returnCodeName(result) +
                    " (their components' output says why)");
    return profile.connector_id.in();
}

// "key=value" of a --property argument.
std::pair<std::string, std::string> parseProperty(const std::string& text)
{
    std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError("--property takes key=value, not \"" + text + "\"");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// A number option within [minimum, maximum]; whole numbers only when
// integral. Anything else (NaN, 1e308, a count of 2.5) is refused in one
// line rather than overflowing a deadline or a counter.
double parseNumber(const std::string& option, const std::string& text, double minimum,
                   double maximum, bool integral = false)
{
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= minimum && value <= maximum) ||
        (integral && value != static_cast<double>(static_cast<long long>(value)))) {
        std::ostringstream range;
        range.precision(12);
        range << option << " takes " << (integral ? "a whole number" : "a number") << " from "
              << minimum << " to " << maximum << ", not \"" << text << "\"";
        throw UsageError(range.str());
    }
    return value;
}

// The bounds of inject's and dump's options: a day of waiting, a hundred
// million records, a million records a second.
constexpr double kMaxTimeoutSeconds = 86400;
constexpr double kMaxRecordCount = 1e8;
constexpr double kMaxRate = 1e6;

// A port of rtctl's own, served by rtctl's ORB. It lives on the heap: right
// after deactivation the POA may still be finishing a call on it (a peer's
// notify_disconnect), and it frees the port once that call is done.
template <class Port>
class OwnPort {
public:
    template <class Record>
    OwnPort(PortableServer::POA_ptr poa, const char* name, Record& record)
        : m_port(new Port(name, record))
    {
        if (!m_port->activatePort(poa)) {
            m_port->_remove_ref();
            throw Error("cannot serve rtctl's own port");
        }
    }
    ~OwnPort()
    {
        m_port->deactivatePort();
        m_port->_remove_ref();
    }
    OwnPort(const OwnPort&) = delete;
    OwnPort& operator=(const OwnPort&) = delete;

    Port* operator->() { return m_port; }

private:
    Port* m_port;
};

// ---- time stamps ---------------------------------------------------------------

RTC::Time wallClockNow()
{
    const coil::TimeValue now = coil::gettimeofday();
    RTC::Time stamp;
    stamp.sec = static_cast<CORBA::ULong>(now.sec());
    stamp.nsec = static_cast<CORBA::ULong>(now.usec() * 1000);
    return stamp;
}

// The record's stamp and the images' stamps, as a capture stamps one pass.
void stamp(RTC::CameraImage& image, const RTC::Time& now)
{
    image.tm = now;
}
void stamp(RTC::MultiCameraImages& record, const RTC::Time& now)
{
    record.tm = now;
    for (CORBA::ULong slot = 0; slot < record.images.length(); ++slot)
        record.images[slot].tm = now;
}

std::string stampText(const RTC::Time& stamp)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%lu.%09lu", static_cast<unsigned long>(stamp.sec),
                  static_cast<unsigned long>(stamp.nsec));
    return text;
}

// ---- images ------------------------------------------------------------------

RTC::CameraImage imageFromFile(const std::string& path)
{
    if (!std::ifstream(path))
        throw Error("cannot open the image " + path);
    // The size the header declares is checked before anything is decoded.
    ImageSize declared;
    std::string reason;
    if (!readImageSize(path, declared, reason))
        throw Error("cannot read " + path + " as an image: it " + reason);
    if (declared.width > 65535 || declared.height > 65535)
        throw Error(path + " is larger than an image record can hold (65535 x 65535)");
    if (declared.width * declared.height > kMaxImagePixels)
        throw Error(path + " declares " + std::to_string(declared.width) + " x " +
                    std::to_string(declared.height) + " pixels, more than the " +
                    std::to_string(kMaxImagePixels) + " rtctl reads");
    cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    if (picture.empty())
        throw Error("cannot read " + path + " as an image");
    if (picture.cols > 65535 || picture.rows > 65535)
        throw Error(path + " is larger than an image record can hold (65535 x 65535)");
    RTC::CameraImage image;
    image.tm.sec = 0;
    image.tm.nsec = 0;
    image.width = static_cast<CORBA::UShort>(picture.cols);
    image.height = static_cast<CORBA::UShort>(picture.rows);
    image.bpp = 24;
    image.format = "";
    image.fDiv = 0;
    const std::size_t row_bytes = std::size_t(picture.cols) * 3;
    image.pixels.length(static_cast<CORBA::ULong>(row_bytes * picture.rows));
    for (int row = 0; row < picture.rows; ++row)
        std::memcpy(image.pixels.get_buffer() + row * row_bytes, picture.ptr(row), row_bytes);
    return image;
}

// Says, on standard output, what kind of image the file holds, once for
// each run of files of the same kind.
class SavedKinds {
public:
    void saved(const std::string& path, const RTC::CameraImage& image, const ImageFile& file)
    {
        const bool as_it_came = file.kind == "jpeg" || file.kind == "png";
        std::string kind = file.kind + (as_it_came ? " file as it came" : " pixels as PNG");
        if (kind == m_last)
            return;
        m_last = kind;
        std::cout << path << ": " << image.width << " x " << image.height << " image, format \""
                  << image.format.in() << "\", saved " << kind << std::endl;
    }

private:
    std::string m_last;
};

// Writes one image as the file its format calls for; false (with a line on
// standard error) when the record cannot be saved.
bool writeImage(const RTC::CameraImage& image, const std::string& path_stem, SavedKinds& kinds)
{
    ImageFile file = imageFile(image);
    if (!file.ok) {
        std::cerr << "rtctl: " << path_stem << " not written: " << file.error << std::endl;
        return false;
    }
    const std::string path = path_stem + file.extension;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "rtctl: cannot write " << path << std::endl;
        return false;
    }
    kinds.saved(path, image, file);
    return true;
}

// The file name of a record (or of one slot of it) without its extension.
std::string recordFile(const std::string& dir, unsigned long index, const char* slot_suffix)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%06lu%s", index, slot_suffix);
    return dir + "/" + name;
}

void saveRecord(const RTC::CameraImage& image, const std::string& dir, unsigned long index,
                SavedKinds& kinds)
{
    if (image.width == 0 || image.height == 0)
        return;
    writeImage(image, recordFile(dir, index, ""), kinds);
}

void saveRecord(const RTC::MultiCameraImages& record, const std::string& dir, unsigned long index,
                SavedKinds& kinds)
{
    for (CORBA::ULong slot = 0; slot < record.images.length(); ++slot) {
        const RTC::CameraImage& image = record.images[slot];
        if (image.width == 0 || image.height == 0)
            continue; // an empty slot has no picture
        char suffix[16];
        if (slot < 26)
            std::snprintf(suffix, sizeof(suffix), "_%c", 'A' + static_cast<int>(slot));
        else
            std::snprintf(suffix, sizeof(suffix), "_%u", static_cast<unsigned>(slot));
        writeImage(image, recordFile(dir, index, suffix), kinds);
    }
}

// Takes a --property key=value (or --property=key=value) at args[i] into
// `overrides`, moving i past it; false when args[i] is not one.
bool takePropertyOption(const std::vector<std::string>& args, std::size_t& i, Properties& overrides)
{
    if (args[i] == "--property" || args[i] == "-p") {
        if (i + 1 == args.size())
            throw UsageError(args[i] + " needs key=value");
        overrides.push_back(parseProperty(args[++i]));
        return true;
    }
    if (args[i].compare(0, 11, "--property=") == 0) {
        overrides.push_back(parseProperty(args[i].substr(11)));
        return true;
    }
    return false;
}

// The properties with each override replacing the entry of its key.
Properties withOverrides(Properties properties, const Properties& overrides)
{
    for (const auto& entry : overrides) {
        auto same_key = [&](const std::pair<std::string, std::string>& p) {
            return p.first == entry.first;
        };
        properties.erase(std::remove_if(properties.begin(), properties.end(), same_key),
                         properties.end());
        properties.push_back(entry);
    }
    return properties;
}

// The properties of a connection between a port of rtctl's own and a port
// carrying data_type: the defaults under the operator's --property entries,
// refused here as the ports would refuse them.
Properties ownConnectionProperties(const std::string& data_type, const Properties& overrides)
{
    Properties properties = withOverrides(dataPortDefaults(data_type), overrides);
    checkConnectionProperties(properties);
    return properties;
}

// ---- verbs ---------------------------------------------------------------------

int connectVerb(Client& client, const std::vector<std::string>& args)
{
    std::vector<std::string> port_names;
    Properties overrides;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!takePropertyOption(args, i, overrides))
            port_names.push_back(args[i]);
    if (port_names.size() != 2)
        throw UsageError("connect takes two ports");

    PortInfo a = describePort(client, port_names[0]);
    PortInfo b = describePort(client, port_names[1]);
    checkDataPortPair(a, b);
    Properties properties;
    if (isDataPort(a) && isDataPort(b))
        properties = dataPortDefaults(a.portType == "DataOutPort" ? a.dataType : b.dataType);
    properties = withOverrides(properties, overrides);
    if (isDataPort(a) && isDataPort(b)) {
        checkConnectionProperties(properties);
        checkDuplicate(a, b, properties);
    }
    connectPorts(port_names[0] + "_" + port_names[1], {a.ref.in(), b.ref.in()}, properties,
                 port_names[0] + " to " + port_names[1]);
    return 0;
}

// Whether the connection runs between a and b: two different entries of
// its port list are a and b. Naming one port twice matches only a
// connection that lists that port twice, never all of its connections.
bool joinsBothPorts(const RTC::ConnectorProfile& connector, RTC::PortService_ptr a,
                    RTC::PortService_ptr b)
{
    auto is = [](RTC::PortService_ptr entry, RTC::PortService_ptr port) {
        try {
            return entry->_is_equivalent(port);
        } catch (const CORBA::Exception&) {
            return false; // an unreachable port is neither
        }
    };
    const CORBA::ULong count = connector.ports.length();
    for (CORBA::ULong i = 0; i < count; ++i) {
        if (!is(connector.ports[i], a))
            continue;
        for (CORBA::ULong j = 0; j < count; ++j)
            if (j != i && is(connector.ports[j], b))
                return true;
    }
    return false;
}

int disconnectVerb(Client& client, const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw UsageError("disconnect takes two ports");
    PortInfo a = describePort(client, args[0]);
    PortInfo b = describePort(client, args[1]);

    std::vector<std::string> ids;
    try {
        RTC::ConnectorProfileList_var connectors = a.ref->get_connector_profiles();
        for (CORBA::ULong i = 0; i < connectors->length(); ++i)
            if (joinsBothPorts(connectors[i], a.ref, b.ref))
                ids.push_back(connectors[i].connector_id.in());
    } catch (const CORBA::Exception& e) {
        throw Error(args[0] + ": the port does not answer (" + exceptionText(e) + ")");
    }
    if (ids.empty())
        throw Error(args[0] + " and " + args[1] + " are not connected");
    for (const std::string& id : ids) {
        RTC::ReturnCode_t result = a.ref->disconnect(id.c_str());
        if (result != RTC::RTC_OK)
            throw Error("cannot disconnect " + args[0] + " from " + args[1] + ": " +
                        returnCodeName(result));
    }
    return 0;
}

struct InjectOptions {
    std::string target;
    std::vector<std::string> images; // --images, one per slot
    std::string image; // --image
    long count = 1;
    double rate = 10;
    bool timestamps = false; // stamp tm with the wall clock at each write
    // Seconds between the last put and the disconnect: the middleware's
    // InPorts drop what their execution context has not read yet with the
    // connection; half a second covers a reader cycling at 2 Hz or faster.
    double linger = 0.5;
    Properties properties; // --property, over the connection's defaults
};

// The value after the option at args[i]; i moves onto it.
const std::string& optionValue(const std::vector<std::string>& args, std::size_t& i)
{
    if (i + 1 == args.size())
        throw UsageError(args[i] + " needs a value");
    return args[++i];
}

// An hour is more than any reader's cycle; it also keeps the wait finite.
constexpr double kMaxLinger = 3600;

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
    if (options.images.empty() == options.image.empty())
        throw UsageError("inject takes either --images A.png ... or --image X.png");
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

int injectVerb(Client& client, const std::vector<std::string>& args)
{
    InjectOptions options = parseInject(args);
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

void registerDataPortVerbs(VerbTable& table)
{
    table.add({"connect", "COMP:PORT COMP:PORT [--property key=value]...",
               "connect two ports (rtctl connect --help lists the connection properties)",
               connectVerb, connectHelp()});
    table.add({"disconnect", "COMP:PORT COMP:PORT", "disconnect two ports", disconnectVerb});
    table.add(
        {"inject",
         "COMP:PORT (--images A.png ... H.png | --image X.png) [--count N] [--rate HZ] [--linger "
         "S]\n"
         "      [--timestamps] [--property key=value]...",
         "send image records to an InPort; stays connected S seconds (default 0.5) after the\n"
         "      last record, so a reader that drops its buffer with the connection reads it "
         "first;\n"
         "      --timestamps stamps each record with the wall clock as it is written; --property "
         "sets\n"
         "      a property of its connection, as connect does",
         injectVerb});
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
         dumpVerb});
}

} // namespace rtctl
