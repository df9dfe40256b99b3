// Before restore changes anything: which of the components a file names
// answer at all. They are asked side by side, each for at most
// kAnswerBoundMs, so hosts that are down cost that once, not 30 s each.
#pragma once

#include <client/Client.h>

#include <map>
#include <string>
#include <vector>

namespace rtctl {

constexpr unsigned long kAnswerBoundMs = 3000;

// The components (by the names the file gives them) that did not answer,
// each with why.
std::map<std::string, std::string> unansweredComponents(client::Client& client,
                                                        const std::vector<std::string>& names);

// "Comp0" of "Comp0:port" (a full path keeps its host:port).
std::string componentOfPort(const std::string& port_spec);

} // namespace rtctl
