// Every rtc.conf key that some part of the system reads, and the
// middleware's keys that this runtime does not implement, in one table
// (ConfigKeys.cpp). A key found in neither is reported with its file, line
// and the nearest known key; a value that does not convert is reported and
// the default used.
#pragma once

#include <coil/Properties.h>

#include <string>
#include <vector>

namespace RTC {

enum class KeyUse {
    Read, // read by the runtime or a program
    NotSupported // the middleware's key; this runtime ignores it
};

// What a value must look like; a value that does not fit is reported and
// the key's default applies.
enum class KeyValue {
    Text, // anything
    YesNo, // YES or NO in any letter case, as coil::toBool reads them
    PositiveNumber, // a finite number above 0
    Count, // a whole number 0 or above
    LogLevel // SILENT FATAL ERROR WARN INFO DEBUG TRACE VERBOSE PARANOID
};

struct KnownKey {
    // Dot-separated; "*" stands for one segment, a final "**" for any rest
    // ("conf.**", "camera.source.*").
    std::string pattern;
    KeyUse use;
    KeyValue value;
    std::string defaultValue = std::string(); // named when a YES/NO value does not fit
};

// The runtime's own keys; a program declares its own (Manager::declareSettingKey).
const std::vector<KnownKey>& knownKeys();

// The table entry that key matches, or nullptr. A key of the form
// "<category>.<name>.<rest>", whose first segment is no namespace of the
// table, is a component's own key and matches when <rest> does (or is
// "config_file").
// `declared` holds the program's own keys.
const KnownKey* findKnownKey(const std::string& key,
                             const std::vector<KnownKey>& declared = std::vector<KnownKey>());

// The known pattern closest to key by edit distance.
std::string nearestKnownKey(const std::string& key,
                            const std::vector<KnownKey>& declared = std::vector<KnownKey>());

// Whether value fits kind.
bool valueFits(KeyValue kind, const std::string& value);

// Where a key was set, for reports: "conf/rtc.conf:12" or "-o".
struct KeyOrigin {
    std::string key;
    std::string value;
    std::string where;
};

// One line for each key that is unknown, not supported or whose value in
// force (its last one) does not fit its kind; each key at most once, in the
// order given.
std::vector<std::string> checkKeys(const std::vector<KeyOrigin>& keys,
                                   const std::vector<KnownKey>& declared = std::vector<KnownKey>());

} // namespace RTC
