#include "PassClock.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace skyplan {

namespace {

PassClock::Clock::duration secondsToDuration(double seconds)
{
    // Rounded: the difference of two stamps is seldom exact in binary.
    return std::chrono::round<PassClock::Clock::duration>(std::chrono::duration<double>(seconds));
}

bool parseNumber(const std::string& field, double& value)
{
    const char* begin = field.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    char* end = nullptr;
    value = std::strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    return *end == '\0';
}

} // namespace

PassClock::PassClock(double framesPerSecond, Clock::time_point start)
    : m_period(secondsToDuration(1.0 / framesPerSecond))
    , m_start(start)
{ }

PassClock::PassClock(std::vector<Clock::duration> offsets, Clock::time_point start)
    : m_period(offsets.size() > 1
                   ? (offsets.back() - offsets.front()) / static_cast<long>(offsets.size() - 1)
                   : secondsToDuration(1.0 / 30))
    , m_offsets(std::move(offsets))
    , m_start(start)
{
    if (m_period <= Clock::duration::zero())
        m_period = secondsToDuration(1.0 / 30);
}

PassClock::Pass PassClock::next(Clock::time_point now)
{
    if (m_offsets.empty()) {
        const long newest = now < m_start ? -1 : static_cast<long>((now - m_start) / m_period);
        m_frame = newest > m_frame ? newest : m_frame + 1;
        return {m_frame, m_start + m_period * m_frame};
    }
    ++m_frame;
    const std::size_t count = m_offsets.size();
    const long lap = m_frame / static_cast<long>(count);
    const Clock::duration lapLength = m_offsets.back() + m_period;
    Clock::time_point due =
        m_start + lapLength * lap + m_offsets[static_cast<std::size_t>(m_frame) % count];
    if (now - due > std::chrono::seconds(1)) {
        m_start += now - due;
        due = now;
    }
    return {m_frame, due};
}

bool parseStampsCsv(const std::string& text, std::vector<double>& seconds, std::string* error)
{
    seconds.clear();
    std::vector<double> stamps, arrivals;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            fields.push_back(cell);
        double record = 0, stamp = 0, arrival = 0;
        const bool numbers = fields.size() >= 2 && parseNumber(fields[0], record) &&
            parseNumber(fields[1], stamp) && (fields.size() < 3 || parseNumber(fields[2], arrival));
        if (!numbers) {
            if (number == 1 && (fields.empty() || !parseNumber(fields[0], record)))
                continue; // the header
            if (error)
                *error = "line " + std::to_string(number) +
                    ": expected record number, stamp, arrival time";
            return false;
        }
        stamps.push_back(stamp);
        arrivals.push_back(arrival);
    }
    if (stamps.empty()) {
        if (error)
            *error = "no records";
        return false;
    }
    // One column for the whole recording: the stamps, unless some record has none.
    const bool stamped = std::all_of(stamps.begin(), stamps.end(), [](double s) { return s > 0; });
    seconds = stamped ? stamps : arrivals;
    return true;
}

std::vector<PassClock::Clock::duration> offsetsFromTimes(const std::vector<double>& seconds)
{
    std::vector<PassClock::Clock::duration> offsets;
    offsets.reserve(seconds.size());
    double latest = seconds.empty() ? 0 : seconds.front();
    for (double s : seconds) {
        latest = std::max(latest, s);
        offsets.push_back(secondsToDuration(latest - seconds.front()));
    }
    return offsets;
}

} // namespace skyplan
