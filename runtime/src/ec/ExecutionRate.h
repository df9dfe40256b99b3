// The rates an execution context accepts. Outside these a context either
// never wakes again (tiny rates) or spins a core (huge ones), so set_rate and
// exec_cxt.periodic.rate refuse them.
#pragma once

#include <string>

namespace RTC {

constexpr double minExecutionRate = 0.01; // Hz: one cycle every 100 s
constexpr double maxExecutionRate = 10000.0; // Hz: 100 us per cycle
constexpr double defaultExecutionRate = 1000.0;

// Finite and within [minExecutionRate, maxExecutionRate].
bool isAcceptedRate(double hz);

// A configured rate ("100", " 12.5 "). An empty text is the default without
// complaint; a text that is no accepted rate gives the default and a one-line
// problem ("... is not a rate between 0.01 and 10000 Hz; using 1000 Hz").
double rateFromText(const std::string& text, std::string& problem);

} // namespace RTC
