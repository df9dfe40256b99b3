#include "DataRecords.h"

#include <atomic>
#include <csignal>

namespace rtctl {

namespace {

// Octet sequences longer than this print as their length.
constexpr std::size_t kPrintedOctets = 64;

bool isTimeStamp(const Field& field)
{
    return field.name == "tm" && field.type->kind == TypeKind::Struct &&
        field.type->repoId == "IDL:RTC/Time:1.0";
}

// The type and value with long octet sequences replaced by "<N octets>".
TypePtr shortened(const TypeSpec& spec, Json& value)
{
    auto copy = std::make_shared<TypeSpec>(spec);
    if (spec.kind == TypeKind::Sequence && spec.element->kind == TypeKind::Octet &&
        value.size() > kPrintedOctets) {
        copy->kind = TypeKind::String;
        value = "<" + std::to_string(value.size()) + " octets>";
    } else if (spec.kind == TypeKind::Struct) {
        for (Field& field : copy->fields)
            field.type = shortened(*field.type, value[field.name]);
    } else if (spec.kind == TypeKind::Sequence || spec.kind == TypeKind::Array) {
        TypePtr element = spec.element;
        for (auto& item : value)
            element = shortened(*spec.element, item);
        if (!value.empty())
            copy->element = element;
    }
    return copy;
}

std::atomic<bool> g_stop{false};

void onStop(int)
{
    g_stop = true;
}

} // namespace

TypedPort typedPort(Client& client, const std::string& label, const char* port_type)
{
    TypedPort port;
    port.info = describePort(client, label);
    if (port.info.portType != port_type)
        throw Error(label + " is not " +
                    (std::string(port_type) == "DataInPort" ? "an InPort" : "an OutPort"));
    port.codec = codecFor(port.info.dataType);
    if (port.codec == nullptr)
        throw Error(label + " carries " + port.info.dataType +
                    ", a data type rtctl does not know (it knows " + knownDataTypes() + ")");
    CORBA::TypeCode_var code = port.codec->typeCode();
    port.spec = fromTypeCode(code);
    return port;
}

Json recordFields(DynamicAny::DynAnyFactory_ptr factory, const TypedPort& port,
                  const RawRecord& record)
{
    CORBA::Any any;
    try {
        port.codec->decode(record.bytes.data(), record.bytes.size(), record.littleEndian, any);
    } catch (const CORBA::Exception&) {
        throw Error("a record of " + port.info.label + " (" + std::to_string(record.bytes.size()) +
                    " bytes) is not a " + typeName(*port.spec));
    }
    return fromAny(factory, *port.spec, any);
}

std::string recordLine(const TypeSpec& spec, const Json& fields)
{
    Json value = fields;
    TypePtr shown = shortened(spec, value);
    if (shown->kind != TypeKind::Struct)
        return formatText(*shown, value);
    std::string line;
    for (const Field& field : shown->fields) {
        if (!line.empty())
            line += ' ';
        if (isTimeStamp(field)) {
            std::string nsec = std::to_string(value[field.name]["nsec"].get<std::uint64_t>());
            line += std::to_string(value[field.name]["sec"].get<std::uint64_t>()) + "." +
                std::string(nsec.size() < 9 ? 9 - nsec.size() : 0, '0') + nsec;
        } else {
            line += field.name + "=" + formatText(*field.type, value[field.name]);
        }
    }
    return line;
}

std::string recordJsonLine(const TypeSpec& spec, const Json& fields)
{
    Json value = fields;
    TypePtr shown = shortened(spec, value);
    return formatJson(*shown, value);
}

Json typedRecord(const TypeSpec& spec, const std::string* json, const std::string* value)
{
    try {
        if (json != nullptr) {
            Json parsed;
            try {
                parsed = Json::parse(*json);
            } catch (const Json::parse_error& e) {
                throw UsageError(std::string("--json is not JSON (") + e.what() + ")");
            }
            return checkJson(spec, parsed, "record");
        }
        if (spec.kind != TypeKind::Struct)
            return parseValueText(spec, *value);
        const Field* only = nullptr;
        int others = 0;
        for (const Field& field : spec.fields) {
            if (!isTimeStamp(field)) {
                only = &field;
                ++others;
            }
        }
        if (others != 1)
            throw UsageError(typeName(spec) + " has " + std::to_string(others) +
                             " fields besides its stamp; give the record with --json");
        Json record = Json::object();
        for (const Field& field : spec.fields)
            record[field.name] = &field == only ? parseValueText(*field.type, *value)
                                                : Json{{"sec", 0}, {"nsec", 0}};
        return record;
    } catch (const ValueError& e) {
        throw UsageError(std::string("the record does not fit ") + typeName(spec) + ": " +
                         e.what());
    }
}

RawRecord encodeRecord(CORBA::ORB_ptr orb, DynamicAny::DynAnyFactory_ptr factory,
                       const TypedPort& port, const Json& fields, bool little_endian)
{
    CORBA::TypeCode_var code = port.codec->typeCode();
    (void)orb;
    CORBA::Any_var any = toAny(factory, code, *port.spec, fields);
    RawRecord record;
    record.littleEndian = little_endian;
    port.codec->encode(any.in(), little_endian, record.bytes);
    return record;
}

std::uint64_t wallClockNs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

StopSignal::StopSignal()
{
    g_stop = false;
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
}

StopSignal::~StopSignal()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool StopSignal::raised()
{
    return g_stop;
}

} // namespace rtctl
