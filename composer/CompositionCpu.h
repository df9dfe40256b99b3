// The CPU time the composer's compositions take, for measuring the running
// program: the calling thread's time around each composition plus what the
// composition's worker threads used meanwhile. Reported as one line when
// "skyplan.composition_cpu: YES" is set; off, it costs nothing.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "Console.h"

namespace skyplan {

constexpr const char* kCompositionCpuKey = "skyplan.composition_cpu";

class CompositionCpu {
public:
    // workerSeconds: the workers' CPU time so far (it only grows).
    explicit CompositionCpu(std::function<double()> workerSeconds)
        : m_workerSeconds(std::move(workerSeconds))
    { }

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    // Around one composition on the calling thread.
    void start()
    {
        if (!m_enabled)
            return;
        if (m_composites == 0)
            m_workersAtStart = m_workerSeconds();
        m_started = threadSeconds();
    }
    void stop()
    {
        if (!m_enabled)
            return;
        m_callerSeconds += threadSeconds() - m_started;
        ++m_composites;
    }

    // "[MESSEGE]Composition CPU = 1.234 ms per composite (600 composites)",
    // or "" when nothing was measured; starts a new measurement.
    std::string takeReport()
    {
        if (!m_enabled || m_composites == 0)
            return "";
        const double total = m_callerSeconds + (m_workerSeconds() - m_workersAtStart);
        char line[128];
        std::snprintf(line, sizeof(line),
                      "Composition CPU = %.3f ms per composite (%ld composites)",
                      total * 1e3 / double(m_composites), m_composites);
        m_composites = 0;
        m_callerSeconds = 0;
        return Console::messagePrefix() + std::string(line);
    }

private:
    static double threadSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }

    std::function<double()> m_workerSeconds;
    bool m_enabled = false;
    long m_composites = 0;
    double m_started = 0;
    double m_callerSeconds = 0;
    double m_workersAtStart = 0;
};

} // namespace skyplan
