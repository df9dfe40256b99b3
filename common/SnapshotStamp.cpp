#include "SnapshotStamp.h"

namespace skyplan {

std::tm currentLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

bool sameCalendarTime(const std::tm& a, const std::tm& b)
{
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour &&
        a.tm_mday == b.tm_mday && a.tm_mon == b.tm_mon && a.tm_year == b.tm_year &&
        a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday && a.tm_isdst == b.tm_isdst;
}

void SnapshotStamp::advance(const std::tm& now)
{
    if (sameCalendarTime(now, m_snapshotTime))
        ++m_snapshotSeq;
    else
        m_snapshotSeq = 0;
    m_snapshotTime = now;
}

void SnapshotStamp::clear()
{
    m_snapshotTime = std::tm{};
    m_snapshotSeq = 0;
}

} // namespace skyplan
