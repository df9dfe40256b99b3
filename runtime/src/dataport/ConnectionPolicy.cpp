#include <rtm/ConnectionPolicy.h>

#include "coil/YesNo.h"
#include <rtm/ConnectionRules.h>

#include <coil/stringutil.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace RTC {
namespace dataport {

namespace {

// A buffer of more records than this would hold gigabytes of images.
const std::size_t kLongestBuffer = 1024;

bool readNumber(const std::string& text, double& value)
{
    std::string word = coil::trimLower(text);
    if (word.empty())
        return false;
    char* end = nullptr;
    double number = std::strtod(word.c_str(), &end);
    if (*end != '\0' || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

std::string shortNumber(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Reads the properties of one connection, collecting the first refusal.
class Reader {
public:
    Reader(const PropertyMap& properties, PolicyReading& reading)
        : m_properties(properties)
        , m_reading(reading)
    { }

    // The value of the first key present, and which key that was.
    bool find(std::initializer_list<std::string> keys, std::string& value, std::string& key) const
    {
        for (const std::string& k : keys) {
            auto found = m_properties.find(k);
            if (found != m_properties.end() && !coil::trimLower(found->second).empty()) {
                value = found->second;
                key = k;
                return true;
            }
        }
        return false;
    }

    template <class Enum>
    void choice(std::initializer_list<std::string> keys,
                std::initializer_list<std::pair<const char*, Enum>> names, Enum& out)
    {
        std::string value, key;
        if (!find(keys, value, key))
            return;
        std::string word = coil::trimLower(value);
        for (const auto& name : names) {
            if (word == name.first) {
                out = name.second;
                return;
            }
        }
        std::string known;
        for (const auto& name : names)
            known += (known.empty() ? "" : ", ") + std::string(name.first);
        refuse(key, value, known);
    }

    // A number of seconds or Hz in [minimum, maximum].
    void number(std::initializer_list<std::string> keys, double minimum, double maximum,
                bool above_minimum, double& out, const char* what)
    {
        std::string value, key;
        if (!find(keys, value, key))
            return;
        double number = 0;
        if (!readNumber(value, number) || number < minimum ||
            (above_minimum && number == minimum) || number > maximum) {
            refuse(key, value, what);
            return;
        }
        out = number;
    }

    void count(std::initializer_list<std::string> keys, unsigned long minimum,
               unsigned long maximum, unsigned long& out, const char* what)
    {
        double value = static_cast<double>(out);
        number(keys, static_cast<double>(minimum), static_cast<double>(maximum), false, value,
               what);
        if (value != std::floor(value)) {
            std::string text, key;
            find(keys, text, key);
            refuse(key, text, what);
            return;
        }
        out = static_cast<unsigned long>(value);
    }

    void flag(std::initializer_list<std::string> keys, bool& out)
    {
        std::string value, key;
        if (!find(keys, value, key))
            return;
        std::string problem;
        out = readYesNo(key, value, out, problem);
        if (!problem.empty())
            m_reading.warnings.push_back(problem);
    }

    void refuse(const std::string& key, const std::string& value, const std::string& expected)
    {
        if (m_reading.refusal.empty())
            m_reading.refusal = key + " \"" + value + "\" is not understood (" + expected + ")";
    }

private:
    const PropertyMap& m_properties;
    PolicyReading& m_reading;
};

const std::set<std::string>& knownKeys()
{
    static const std::set<std::string> keys = [] {
        std::set<std::string> set = {"dataport.data_type",
                                     "dataport.interface_type",
                                     "dataport.dataflow_type",
                                     "dataport.subscription_type",
                                     "dataport.serializer.cdr.endian",
                                     "dataport.marshaling_type",
                                     "dataport.corba_cdr.inport_ior",
                                     "dataport.corba_cdr.inport_ref",
                                     "dataport.corba_cdr.outport_ior",
                                     "dataport.corba_cdr.outport_ref",
                                     "dataport.publisher.push_rate",
                                     "dataport.push_rate",
                                     "dataport.publisher.push_policy",
                                     "dataport.publisher.skip_count",
                                     "dataport.stall_timeout",
                                     "dataport.give_up_time",
                                     "dataport.allow_dup_connection",
                                     kSharedMemoryAddressKey};
        for (const char* side :
             {"dataport.buffer.", "dataport.outport.buffer.", "dataport.inport.buffer."})
            for (const char* key : {"length", "type", "write.full_policy", "write.timeout",
                                    "read.empty_policy", "read.timeout"})
                set.insert(std::string(side) + key);
        return set;
    }();
    return keys;
}

} // namespace

PolicyReading readConnectionPolicy(const PropertyMap& properties, Side side,
                                   const PortSettings& defaults)
{
    PolicyReading reading;
    ConnectionPolicy& policy = reading.policy;
    policy.stallTimeout = defaults.stallTimeout;
    policy.giveUpTime = defaults.giveUpTime;
    policy.allowDuplicates = defaults.allowDuplicates;
    Reader read(properties, reading);

    read.choice<Subscription>({"dataport.subscription_type"},
                              {{"flush", Subscription::Flush},
                               {"new", Subscription::New},
                               {"periodic", Subscription::Periodic}},
                              policy.subscription);
    read.number({"dataport.publisher.push_rate", "dataport.push_rate"}, 0, 1e6, true,
                policy.pushRate, "a rate in Hz above 0");
    read.choice<PushPolicy>({"dataport.publisher.push_policy"},
                            {{"all", PushPolicy::All},
                             {"fifo", PushPolicy::Fifo},
                             {"skip", PushPolicy::Skip},
                             {"new", PushPolicy::New}},
                            policy.push);
    read.count({"dataport.publisher.skip_count"}, 0, 1000000, policy.skipCount,
               "a whole number from 0");

    const std::string own =
        side == Side::OutPort ? "dataport.outport.buffer." : "dataport.inport.buffer.";
    const std::string shared = "dataport.buffer.";
    BufferPolicy& buffer = policy.buffer;
    // A periodic writer with nothing new sends nothing unless asked to send
    // its last record again: readback by default would repeat records.
    if (side == Side::OutPort)
        buffer.empty = EmptyPolicy::DoNothing;
    unsigned long length = static_cast<unsigned long>(buffer.length);
    read.count({own + "length", shared + "length"}, 1, kLongestBuffer, length,
               "a whole number of records from 1 to 1024");
    buffer.length = length;
    read.choice<FullPolicy>({own + "write.full_policy", shared + "write.full_policy"},
                            {{"overwrite", FullPolicy::Overwrite},
                             {"do_nothing", FullPolicy::DoNothing},
                             {"block", FullPolicy::Block}},
                            buffer.full);
    read.number({own + "write.timeout", shared + "write.timeout"}, 0, 3600, false,
                buffer.writeTimeout, "seconds from 0");
    read.choice<EmptyPolicy>({own + "read.empty_policy", shared + "read.empty_policy"},
                             {{"readback", EmptyPolicy::Readback},
                              {"do_nothing", EmptyPolicy::DoNothing},
                              {"block", EmptyPolicy::Block}},
                             buffer.empty);
    read.number({own + "read.timeout", shared + "read.timeout"}, 0, 3600, false, buffer.readTimeout,
                "seconds from 0");
    read.number({"dataport.stall_timeout"}, 0, 60, true, policy.stallTimeout,
                "seconds above 0, at most 60");
    read.number({"dataport.give_up_time"}, 0, 86400, true, policy.giveUpTime, "seconds above 0");
    read.flag({"dataport.allow_dup_connection"}, policy.allowDuplicates);

    for (const auto& entry : properties) {
        const std::string& key = entry.first;
        if (key.compare(0, 9, "dataport.") == 0 && knownKeys().count(key) == 0)
            reading.warnings.push_back("unknown connection property " + key + " (\"" +
                                       entry.second + "\") ignored");
    }
    // A blocked write holds the writer (the OutPort's buffer under new and
    // periodic, the reader's reply under flush): never longer than the bound.
    if (reading.refusal.empty() && buffer.full == FullPolicy::Block &&
        buffer.writeTimeout > policy.stallTimeout) {
        reading.warnings.push_back(
            "write.timeout " + shortNumber(buffer.writeTimeout) +
            " s of the block policy is longer than the stall bound; capped at " +
            shortNumber(policy.stallTimeout) + " s");
        buffer.writeTimeout = policy.stallTimeout;
    }
    return reading;
}

PortSettings readPortSettings(const PropertyMap& settings, std::vector<std::string>& warnings)
{
    PortSettings defaults;
    PropertyMap keys;
    for (const char* key :
         {"dataport.stall_timeout", "dataport.give_up_time", "dataport.allow_dup_connection"}) {
        auto found = settings.find(key);
        if (found != settings.end())
            keys[key] = found->second;
    }
    PolicyReading reading = readConnectionPolicy(keys, Side::OutPort, defaults);
    if (!reading.refusal.empty()) {
        // Read one by one, so one bad value keeps only its own default.
        for (const auto& entry : keys) {
            PolicyReading one = readConnectionPolicy({entry}, Side::OutPort, defaults);
            warnings.insert(warnings.end(), one.warnings.begin(), one.warnings.end());
            if (!one.refusal.empty()) {
                warnings.push_back("setting " + one.refusal + "; keeping the default");
                continue;
            }
            if (entry.first == "dataport.stall_timeout")
                defaults.stallTimeout = one.policy.stallTimeout;
            else if (entry.first == "dataport.give_up_time")
                defaults.giveUpTime = one.policy.giveUpTime;
            else
                defaults.allowDuplicates = one.policy.allowDuplicates;
        }
        return defaults;
    }
    warnings.insert(warnings.end(), reading.warnings.begin(), reading.warnings.end());
    defaults.stallTimeout = reading.policy.stallTimeout;
    defaults.giveUpTime = reading.policy.giveUpTime;
    defaults.allowDuplicates = reading.policy.allowDuplicates;
    return defaults;
}

const std::vector<PolicyKey>& connectionPolicyKeys()
{
    static const std::vector<PolicyKey> keys = {
        {"dataport.subscription_type", "OutPort", "all", "flush", "flush, new, periodic"},
        {"dataport.publisher.push_rate", "OutPort", "periodic", "100", "Hz"},
        {"dataport.publisher.push_policy", "OutPort", "new, periodic", "new",
         "all, fifo, skip, new"},
        {"dataport.publisher.skip_count", "OutPort", "new, periodic", "0",
         "records passed over per one sent (skip)"},
        {"dataport.buffer.length", "both", "OutPort: new, periodic; InPort: all", "8",
         "records (1-1024)"},
        {"dataport.buffer.write.full_policy", "both", "OutPort: new, periodic; InPort: all",
         "overwrite", "overwrite, do_nothing, block"},
        {"dataport.buffer.write.timeout", "both", "as full_policy", "1.0",
         "seconds for block, capped at stall_timeout"},
        {"dataport.buffer.read.empty_policy", "both", "OutPort: periodic; InPort: all", "readback",
         "readback, do_nothing, block (OutPort: do_nothing by default; readback resends)"},
        {"dataport.buffer.read.timeout", "both", "as empty_policy", "1.0", "seconds for block"},
        {"dataport.{outport,inport}.buffer.*", "one side", "as dataport.buffer.*", "",
         "the same keys for one side only; they win"},
        {"dataport.serializer.cdr.endian", "both", "all", "little,big",
         "little, big, or a list in order of preference"},
        {"dataport.stall_timeout", "OutPort", "all", "0.1",
         "seconds a reader may take before it counts as stalled"},
        {"dataport.give_up_time", "both", "all", "30",
         "seconds of failure without a break that end a connection"},
        {"dataport.allow_dup_connection", "both", "all", "NO",
         "YES allows a second connection of the same two ports"},
    };
    return keys;
}

const char* subscriptionName(Subscription subscription)
{
    switch (subscription) {
    case Subscription::New:
        return "new";
    case Subscription::Periodic:
        return "periodic";
    case Subscription::Flush:
        break;
    }
    return "flush";
}

} // namespace dataport
} // namespace RTC
