#include <coil/Properties.h>
#include <coil/stringutil.h>

#include "coil/PropertyLines.h"

#include <istream>
#include <ostream>

namespace coil {

namespace {

const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

} // namespace

Properties::Properties(const char* const spec[], long num)
{
    if (spec == nullptr)
        return;
    for (long i = 0; i + 1 < num; i += 2) {
        if (spec[i] == nullptr || spec[i][0] == '\0' || spec[i + 1] == nullptr)
            break;
        setProperty(spec[i], spec[i + 1]);
    }
}

const std::string& Properties::getProperty(const std::string& key) const
{
    return getProperty(key, emptyString());
}

const std::string& Properties::getProperty(const std::string& key, const std::string& def) const
{
    for (const auto& entry : m_entries)
        if (entry.first == key)
            return entry.second;
    return def;
}

std::string Properties::setProperty(const std::string& key, const std::string& value)
{
    std::string& slot = (*this)[key];
    std::string previous = slot;
    slot = value;
    return previous;
}

std::string& Properties::operator[](const std::string& key)
{
    for (auto& entry : m_entries)
        if (entry.first == key)
            return entry.second;
    m_entries.emplace_back(key, std::string());
    return m_entries.back().second;
}

bool Properties::hasKey(const std::string& key) const
{
    for (const auto& entry : m_entries)
        if (entry.first == key)
            return true;
    return false;
}

bool Properties::removeProperty(const std::string& key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> Properties::propertyNames() const
{
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        names.push_back(entry.first);
    return names;
}

Properties Properties::getNode(const std::string& prefix) const
{
    Properties node;
    const std::string head = prefix + ".";
    for (const auto& entry : m_entries)
        if (entry.first.size() > head.size() && entry.first.compare(0, head.size(), head) == 0)
            node.setProperty(entry.first.substr(head.size()), entry.second);
    return node;
}

void Properties::merge(const Properties& other)
{
    for (const auto& entry : other.m_entries)
        setProperty(entry.first, entry.second);
}

bool readPropertyLines(
    std::istream& in,
    const std::function<void(const std::string& key, const std::string& value, int line)>& entry)
{
    std::string line;
    std::string pending;
    int number = 0;
    int first = 0;
    auto take = [&](const std::string& text) {
        std::size_t sep = text.find_first_of(":=");
        if (sep == std::string::npos) {
            // A bare key: the value is empty.
            if (!trim(text).empty())
                entry(trim(text), "", first);
            return;
        }
        std::string key = trim(text.substr(0, sep));
        if (!key.empty())
            entry(key, trim(text.substr(sep + 1)), first);
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string text = trim(line);
        if (pending.empty() && (text.empty() || text[0] == '#' || text[0] == '!'))
            continue;
        if (pending.empty())
            first = number;
        if (!text.empty() && text.back() == '\\') {
            text.pop_back();
            pending += text;
            continue;
        }
        text = pending + text;
        pending.clear();
        take(text);
    }
    if (!pending.empty() && pending.find_first_of(":=") != std::string::npos)
        take(pending);
    return !in.bad();
}

bool Properties::load(std::istream& in)
{
    return readPropertyLines(in, [this](const std::string& key, const std::string& value, int) {
        setProperty(key, value);
    });
}

void Properties::store(std::ostream& out) const
{
    for (const auto& entry : m_entries)
        out << entry.first << ": " << entry.second << '\n';
}

} // namespace coil
