// coil::Properties: an ordered set of string key/value pairs, as the
// middleware's utility library offers it (component profiles, rtc.conf,
// configuration sets).
#pragma once

#include <climits>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace coil {

class Properties {
public:
    Properties() = default;
    // Reads key, value, key, value, ... up to the entry whose key is the empty
    // string, or until num strings (pairs times two) have been read.
    explicit Properties(const char* const spec[], long num = LONG_MAX);

    // Value of key, or the empty string / def when the key is not set.
    const std::string& getProperty(const std::string& key) const;
    const std::string& getProperty(const std::string& key, const std::string& def) const;
    // Sets key and returns its previous value (empty when it was not set).
    std::string setProperty(const std::string& key, const std::string& value);
    // Reference to the value of key, creating an empty entry when needed.
    std::string& operator[](const std::string& key);
    // Value of key, or the empty string (the key is not added).
    const std::string& operator[](const std::string& key) const { return getProperty(key); }
    bool hasKey(const std::string& key) const;
    bool removeProperty(const std::string& key);

    // Keys in the order they were first set.
    std::vector<std::string> propertyNames() const;
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // Entries below "prefix." with the prefix removed ("conf.default.x" under
    // "conf.default" is "x").
    Properties getNode(const std::string& prefix) const;
    // Sets every entry of other here, replacing values already set.
    void merge(const Properties& other);

    // Reads "key: value" / "key = value" lines; '#' and '!' begin comments,
    // a trailing backslash continues a line. Returns false on a read error.
    bool load(std::istream& in);
    // Writes "key: value" lines.
    void store(std::ostream& out) const;

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

} // namespace coil
