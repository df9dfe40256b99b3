#include "manager/ConfigKeys.h"

#include "coil/YesNo.h"

#include <coil/stringutil.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace RTC {

const std::vector<KnownKey>& knownKeys()
{
    using U = KeyUse;
    using V = KeyValue;
    // Add a key here when the runtime starts reading it, so it is not
    // reported as unknown; a program's own keys are declared by the program
    // (Manager::declareSettingKey). Keep groups by namespace.
    static const std::vector<KnownKey> table = {
        // ORB and naming service
        {"corba.nameservers", U::Read, V::Text},
        {"corba.endpoint", U::Read, V::Text},
        {"corba.endpoints", U::Read, V::Text},
        {"corba.args", U::Read, V::Text},
        {"corba.giop_max_msg_size", U::Read, V::PositiveNumber},
        {"corba.id", U::NotSupported, V::Text},
        {"corba.master_manager", U::NotSupported, V::Text},
        {"corba.nameservice.replace_endpoint", U::NotSupported, V::Text},
        {"corba.alternate_iiop_addresses", U::NotSupported, V::Text},
        // TLS (the middleware's corba.ssl.* keys, and our own password file,
        // revocation list and mode); its module preload means "TLS on".
        {"corba.ssl.certificate_authority_file", U::Read, V::Text},
        {"corba.ssl.key_file", U::Read, V::Text},
        {"corba.ssl.key_file_password", U::Read, V::Text},
        {"corba.ssl.key_file_password_file", U::Read, V::Text},
        {"corba.ssl.crl_file", U::Read, V::Text},
        {"corba.ssl.mode", U::Read, V::Text},
        {"corba.ssl.change_subjects", U::Read, V::Text},
        {"manager.preload.modules", U::Read, V::Text},
        {"manager.modules.load_path", U::Read, V::Text},
        {"naming.enable", U::Read, V::YesNo, "YES"},
        {"naming.formats", U::Read, V::Text},
        {"naming.type", U::NotSupported, V::Text},
        {"naming.update.enable", U::Read, V::YesNo, "YES"},
        {"naming.update.interval", U::Read, V::Text}, // its reader checks the range
        {"naming.update.rebind", U::Read, V::YesNo, "YES"},

        // Data-port connections: the process's defaults (ports check the values)
        {"dataport.stall_timeout", U::Read, V::Text},
        {"dataport.give_up_time", U::Read, V::Text},
        {"dataport.allow_dup_connection", U::Read, V::YesNo, "NO"},

        // A component's port limits (its ports check the values)
        {"port.connection_limit", U::Read, V::Text},
        {"port.*.*.connection_limit", U::Read, V::Text},
        {"port.inport.max_record_size", U::Read, V::Text},
        {"port.inport.*.max_record_size", U::Read, V::Text},

        // Execution contexts
        {"exec_cxt.periodic.rate", U::Read, V::Text}, // checked per component, with its bounds
        {"exec_cxt.periodic.type", U::Read, V::Text}, // checked per component
        {"exec_cxt.evdriven.type", U::NotSupported, V::Text},
        {"exec_cxt.sync_transition", U::NotSupported, V::Text},
        {"exec_cxt.sync_activation", U::NotSupported, V::Text},
        {"exec_cxt.sync_deactivation", U::NotSupported, V::Text},
        {"exec_cxt.sync_reset", U::NotSupported, V::Text},
        {"exec_cxt.transition_timeout", U::NotSupported, V::Text},
        {"exec_cxt.activation_timeout", U::NotSupported, V::Text},
        {"exec_cxt.deactivation_timeout", U::NotSupported, V::Text},
        {"exec_cxt.reset_timeout", U::NotSupported, V::Text},

        // The runtime's own lines
        {"logger.enable", U::Read, V::YesNo, "YES"},
        {"logger.file_name", U::Read, V::Text},
        {"logger.log_level", U::Read, V::LogLevel},
        {"logger.date_format", U::Read, V::Text},
        {"logger.master_logger", U::NotSupported, V::Text},
        {"logger.escape_sequence_enable", U::NotSupported, V::Text},
        {"logger.plugins", U::NotSupported, V::Text},
        {"logger.clock_type", U::NotSupported, V::Text},

        // The manager
        {"manager.name", U::Read, V::Text},
        {"manager.shutdown_on_nortcs", U::Read, V::YesNo, "YES"},
        {"manager.ior_file", U::Read, V::Text},
        {"manager.components.preconnect", U::Read, V::Text},
        {"manager.components.preactivation", U::Read, V::Text},
        {"manager.components.precreate", U::Read, V::Text},
        {"manager.is_master", U::NotSupported, V::YesNo},
        {"manager.corba_servant", U::NotSupported, V::YesNo},
        {"manager.naming_formats", U::NotSupported, V::Text},
        {"manager.shutdown_onrtcs", U::NotSupported, V::Text},
        {"manager.shutdown_auto", U::NotSupported, V::Text},
        {"manager.auto_shutdown_duration", U::NotSupported, V::Text},
        {"manager.termination_waittime", U::NotSupported, V::Text},
        {"manager.supported_languages", U::NotSupported, V::Text},
        {"manager.language", U::NotSupported, V::Text},
        {"manager.modules.load_path", U::Read, V::Text},
        {"manager.modules.preload", U::Read, V::Text},
        {"manager.preload.modules", U::Read, V::Text}, // the later releases' spelling
        {"manager.modules.**", U::NotSupported, V::Text},
        {"manager.local_service.**", U::NotSupported, V::Text},
        {"manager.os.**", U::NotSupported, V::Text},
        {"manager.cpu_affinity", U::NotSupported, V::Text},
        {"timer.enable", U::NotSupported, V::Text},
        {"timer.tick", U::NotSupported, V::Text},
        {"sdo.service.**", U::NotSupported, V::Text},
        {"config.version", U::Read, V::Text},
        {"openrtm.version", U::Read, V::Text},

        // A component's configuration parameters (conf.default.NAME, sets).
        {"conf.**", U::Read, V::Text},
    };
    return table;
}

namespace {

std::vector<std::string> segments(const std::string& key)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (true) {
        std::size_t dot = key.find('.', begin);
        parts.push_back(
            key.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin));
        if (dot == std::string::npos)
            return parts;
        begin = dot + 1;
    }
}

bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& key)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "**")
            return key.size() > i;
        if (i >= key.size() || (pattern[i] != "*" && pattern[i] != key[i]))
            return false;
    }
    return key.size() == pattern.size();
}

const KnownKey* findInTable(const std::vector<std::string>& key)
{
    for (const auto& known : knownKeys())
        if (matches(segments(known.pattern), key))
            return &known;
    return nullptr;
}

bool isNamespace(const std::string& first)
{
    for (const auto& known : knownKeys())
        if (segments(known.pattern)[0] == first)
            return true;
    return false;
}

std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string upper(const std::string& text)
{
    std::string out;
    for (char c : coil::trim(text))
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

const char* describe(KeyValue kind)
{
    switch (kind) {
    case KeyValue::YesNo:
        return "YES or NO";
    case KeyValue::PositiveNumber:
        return "a number above 0";
    case KeyValue::Count:
        return "a whole number 0 or above";
    case KeyValue::LogLevel:
        return "SILENT, FATAL, ERROR, WARN, INFO, DEBUG, TRACE, VERBOSE or PARANOID";
    case KeyValue::Text:
        break;
    }
    return "text";
}

} // namespace

const KnownKey* findKnownKey(const std::string& key, const std::vector<KnownKey>& declared)
{
    std::vector<std::string> parts = segments(key);
    if (const KnownKey* known = findInTable(parts))
        return known;
    for (const auto& entry : declared)
        if (matches(segments(entry.pattern), parts))
            return &entry;
    // "<category>.<type or instance>.<rest>": a component's own settings.
    if (parts.size() >= 3 && !isNamespace(parts[0])) {
        static const KnownKey configFile{"*.*.config_file", KeyUse::Read, KeyValue::Text, ""};
        std::vector<std::string> rest(parts.begin() + 2, parts.end());
        if (rest.size() == 1 && rest[0] == "config_file")
            return &configFile;
        return findInTable(rest);
    }
    return nullptr;
}

std::string nearestKnownKey(const std::string& key, const std::vector<KnownKey>& declared)
{
    std::string best;
    std::size_t best_distance = std::string::npos;
    for (const auto* table : {&knownKeys(), &declared})
        for (const auto& known : *table) {
            std::size_t distance = editDistance(key, known.pattern);
            if (distance < best_distance) {
                best_distance = distance;
                best = known.pattern;
            }
        }
    return best;
}

bool valueFits(KeyValue kind, const std::string& value)
{
    const std::string text = upper(value);
    switch (kind) {
    case KeyValue::Text:
        return true;
    case KeyValue::YesNo:
        return coil::isBoolWord(text, "YES", "NO");
    case KeyValue::PositiveNumber: {
        char* end = nullptr;
        double number = std::strtod(text.c_str(), &end);
        return !text.empty() && *end == '\0' && std::isfinite(number) && number > 0.0;
    }
    case KeyValue::Count:
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    case KeyValue::LogLevel:
        for (const char* level :
             {"SILENT", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "TRACE", "VERBOSE", "PARANOID"})
            if (text == level)
                return true;
        return false;
    }
    return true;
}

std::vector<std::string> checkKeys(const std::vector<KeyOrigin>& keys,
                                   const std::vector<KnownKey>& declared)
{
    std::vector<std::string> lines;
    std::set<std::string> reported;
    // Only the value that wins (the last one set) is checked.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < keys.size(); ++i)
        last[keys[i].key] = i;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const KeyOrigin& entry = keys[i];
        if (reported.count(entry.key) != 0)
            continue;
        const KnownKey* known = findKnownKey(entry.key, declared);
        std::string line;
        if (known == nullptr)
            line = entry.where + ": unknown key \"" + entry.key +
                "\" ignored (nearest known key: " + nearestKnownKey(entry.key, declared) + ")";
        else if (known->use == KeyUse::NotSupported)
            line = entry.where + ": " + entry.key + " is not supported by this runtime; ignored";
        else if (last[entry.key] == i && known->value == KeyValue::YesNo &&
                 !valueFits(known->value, entry.value))
            line = entry.where + ": " +
                yesNoProblem(entry.key, entry.value,
                             coil::toBool(known->defaultValue, "YES", "NO", false));
        else if (last[entry.key] == i && !valueFits(known->value, entry.value))
            line = entry.where + ": " + entry.key + " \"" + entry.value + "\" is not " +
                describe(known->value) + "; using the default";
        if (line.empty())
            continue;
        reported.insert(entry.key);
        lines.push_back(line);
    }
    return lines;
}

} // namespace RTC
