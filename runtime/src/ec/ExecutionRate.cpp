#include "ec/ExecutionRate.h"

#include <coil/stringutil.h>

#include <cmath>
#include <cstdlib>

namespace RTC {

bool isAcceptedRate(double hz)
{
    return std::isfinite(hz) && hz >= minExecutionRate && hz <= maxExecutionRate;
}

double rateFromText(const std::string& text, std::string& problem)
{
    problem.clear();
    std::string trimmed = coil::trim(text);
    if (trimmed.empty())
        return defaultExecutionRate;
    const char* begin = trimmed.c_str();
    char* end = nullptr;
    double hz = std::strtod(begin, &end);
    if (end != begin && *end == '\0' && isAcceptedRate(hz))
        return hz;
    problem = "exec_cxt.periodic.rate \"" + text +
        "\" is not a rate between 0.01 and 10000 Hz; using 1000 Hz";
    return defaultExecutionRate;
}

} // namespace RTC
