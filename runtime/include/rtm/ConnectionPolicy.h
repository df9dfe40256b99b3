// What a data-port connection's properties ask for: when the OutPort sends
// (subscription type, push policy), what each side's buffer keeps, and how
// long a writer waits for a reader. Plain key/value maps in, so the rules are
// checked without an ORB; rtctl prints the same table of keys.
#ifndef RTM_CONNECTIONPOLICY_H
#define RTM_CONNECTIONPOLICY_H

#include <rtm/ConnectionRules.h>

#include <cstddef>
#include <string>
#include <vector>

namespace RTC {
namespace dataport {

enum class Side { OutPort, InPort };
enum class Subscription { Flush, New, Periodic };
enum class PushPolicy { All, Fifo, Skip, New };
enum class FullPolicy { Overwrite, DoNothing, Block };
enum class EmptyPolicy { Readback, DoNothing, Block };

struct BufferPolicy {
    std::size_t length = 8;
    FullPolicy full = FullPolicy::Overwrite;
    double writeTimeout = 1.0; // seconds, for FullPolicy::Block
    EmptyPolicy empty = EmptyPolicy::Readback;
    double readTimeout = 1.0; // seconds, for EmptyPolicy::Block
};

// A process's defaults for every connection of its ports (rtc.conf keys of
// the same names); a connection's properties may override each.
struct PortSettings {
    double stallTimeout = 0.1; // dataport.stall_timeout: longest wait for a reader
    double giveUpTime = 30.0; // dataport.give_up_time: failing this long ends a connection
    bool allowDuplicates = false; // dataport.allow_dup_connection
};

struct ConnectionPolicy {
    Subscription subscription = Subscription::Flush;
    double pushRate = 100.0; // Hz, periodic only
    PushPolicy push = PushPolicy::New;
    unsigned long skipCount = 0;
    BufferPolicy buffer;
    double stallTimeout = 0.1;
    double giveUpTime = 30.0;
    bool allowDuplicates = false;
};

struct PolicyReading {
    ConnectionPolicy policy;
    // Set when a value is not understood: one line naming key and value.
    std::string refusal;
    // One line each: unknown dataport.* keys, capped timeouts.
    std::vector<std::string> warnings;
};

// Reads the connection properties one side of the connection acts on.
// `dataport.buffer.*` applies to both sides, `dataport.outport.buffer.*` and
// `dataport.inport.buffer.*` to one side and win over the shared form.
PolicyReading readConnectionPolicy(const PropertyMap& properties, Side side,
                                   const PortSettings& defaults = PortSettings());

// Reads the process-wide defaults from its settings (rtc.conf, -o); a value
// that does not read keeps the default, with a line in `warnings`.
PortSettings readPortSettings(const PropertyMap& settings, std::vector<std::string>& warnings);

struct PolicyKey {
    const char* key;
    const char* side; // "OutPort", "InPort", "both"
    const char* subscriptions; // "all", "new, periodic", ...
    const char* defaultValue;
    const char* values; // what it takes
};

// Every connection property the data ports act on, for help texts.
const std::vector<PolicyKey>& connectionPolicyKeys();

const char* subscriptionName(Subscription subscription);

} // namespace dataport
} // namespace RTC

#endif // RTM_CONNECTIONPOLICY_H
