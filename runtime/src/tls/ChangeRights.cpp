#include "tls/ChangeRights.h"

#include <coil/stringutil.h>

#include <algorithm>

namespace RTC {
namespace tls {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

const std::size_t kManySubjects = 256;

} // namespace

bool changesState(const std::string& operation)
{
    return !(startsWith(operation, "get_") || startsWith(operation, "Get") ||
             startsWith(operation, "is_") || startsWith(operation, "_"));
}

std::string commonName(const std::string& subject)
{
    std::size_t at = subject.rfind("/CN=");
    if (at == std::string::npos)
        return startsWith(subject, "CN=") ? subject.substr(3, subject.find('/') - 3) : "";
    std::string name = subject.substr(at + 4);
    return name.substr(0, name.find('/'));
}

ChangeRights::ChangeRights(const std::string& list)
{
    std::size_t begin = 0;
    while (begin <= list.size()) {
        std::size_t end = list.find(',', begin);
        std::string name = coil::trim(
            list.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (name == "*")
            m_everyone = true;
        else if (!name.empty())
            m_names.push_back(name);
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    m_restricted = !coil::trim(list).empty();
}

bool ChangeRights::allows(const std::string& common_name) const
{
    if (!m_restricted || m_everyone)
        return true;
    return !common_name.empty() &&
        std::find(m_names.begin(), m_names.end(), common_name) != m_names.end();
}

bool RefusalLines::shouldReport(const std::string& subject,
                                std::chrono::steady_clock::time_point now)
{
    const auto minute = std::chrono::minutes(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_last.size() >= kManySubjects)
        for (auto it = m_last.begin(); it != m_last.end();)
            it = now - it->second >= minute ? m_last.erase(it) : std::next(it);
    auto found = m_last.find(subject);
    if (found != m_last.end() && now - found->second < minute)
        return false;
    if (found == m_last.end() && m_last.size() >= kManySubjects)
        return false; // a flood of new subjects: they wait for room
    m_last[subject] = now;
    return true;
}

} // namespace tls
} // namespace RTC
