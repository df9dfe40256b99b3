// Time of day and time differences with microsecond resolution, as the
// middleware's utility library offers them.
#pragma once

namespace coil {

class TimeValue {
public:
    TimeValue(long sec = 0, long usec = 0);
    // Whole seconds given as an int pick this one, not the double form.
    TimeValue(int sec)
        : TimeValue(static_cast<long>(sec), 0L)
    { }
    TimeValue(double seconds);

    long sec() const { return m_sec; }
    long usec() const { return m_usec; }

    TimeValue operator-(const TimeValue& other) const;
    TimeValue operator+(const TimeValue& other) const;
    bool operator<(const TimeValue& other) const;
    operator double() const;

private:
    void normalize();
    long m_sec;
    long m_usec;
};

// Wall-clock time now.
TimeValue gettimeofday();

// Sleeps for the interval; returns 0.
int sleep(TimeValue interval);
unsigned int sleep(unsigned int seconds);
int usleep(unsigned int usec);

} // namespace coil
