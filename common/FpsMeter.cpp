#include "FpsMeter.h"

#include <sstream>

#include "Console.h"

namespace skyplan {

double secondsBetween(const WallTime& earlier, const WallTime& later)
{
    return static_cast<double>(later.sec - earlier.sec) +
        static_cast<double>(later.usec - earlier.usec) / 1e6;
}

std::optional<double> FpsMeter::recordPublished()
{
    if (!m_started) {
        m_reference = m_clock();
        m_started = true;
    }
    if (m_counter <= 100) {
        ++m_counter;
        return std::nullopt;
    }
    const WallTime now = m_clock();
    const double elapsed = secondsBetween(m_reference, now);
    m_reference = now;
    m_counter = 1;
    if (elapsed > 1.0 && elapsed < 1000.0)
        return 100.0 / elapsed;
    return std::nullopt;
}

std::string fpsLine(double fps)
{
    std::ostringstream line;
    line << Console::messagePrefix() << fps << "FPS";
    return line.str();
}

} // namespace skyplan
