#include <coil/Time.h>

#include <cerrno>
#include <cmath>
#include <sys/time.h>
#include <time.h>

namespace coil {

namespace {
constexpr long usecPerSec = 1000000;
}

TimeValue::TimeValue(long sec, long usec)
    : m_sec(sec)
    , m_usec(usec)
{
    normalize();
}

TimeValue::TimeValue(double seconds)
{
    double whole = std::floor(seconds);
    m_sec = static_cast<long>(whole);
    m_usec = static_cast<long>(std::lround((seconds - whole) * usecPerSec));
    normalize();
}

void TimeValue::normalize()
{
    m_sec += m_usec / usecPerSec;
    m_usec %= usecPerSec;
    if (m_usec < 0) {
        m_usec += usecPerSec;
        --m_sec;
    }
}

TimeValue TimeValue::operator-(const TimeValue& other) const
{
    return TimeValue(m_sec - other.m_sec, m_usec - other.m_usec);
}

TimeValue TimeValue::operator+(const TimeValue& other) const
{
    return TimeValue(m_sec + other.m_sec, m_usec + other.m_usec);
}

bool TimeValue::operator<(const TimeValue& other) const
{
    return m_sec < other.m_sec || (m_sec == other.m_sec && m_usec < other.m_usec);
}

TimeValue::operator double() const
{
    return static_cast<double>(m_sec) + static_cast<double>(m_usec) / usecPerSec;
}

TimeValue gettimeofday()
{
    timeval now{};
    ::gettimeofday(&now, nullptr);
    return TimeValue(now.tv_sec, now.tv_usec);
}

int sleep(TimeValue interval)
{
    if (double(interval) <= 0.0)
        return 0;
    timespec request{interval.sec(), interval.usec() * 1000};
    while (::nanosleep(&request, &request) != 0 && errno == EINTR) { }
    return 0;
}

unsigned int sleep(unsigned int seconds)
{
    sleep(TimeValue(static_cast<long>(seconds), 0));
    return 0;
}

int usleep(unsigned int usec)
{
    return sleep(TimeValue(0, static_cast<long>(usec)));
}

} // namespace coil
