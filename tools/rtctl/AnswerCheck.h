// Before restore or up changes anything: which of the components a system
// file names answer at all. They are asked side by side, each for at most
// kAnswerBoundMs, so hosts that are down cost that once, not 30 s each.
#pragma once

#include <client/Client.h>

#include <map>
#include <string>
#include <vector>

namespace rtctl {

constexpr unsigned long kAnswerBoundMs = 3000;

// The components (by the file's paths) that are bound but do not answer,
// or whose naming service does not, each with why. One that is not bound is
// not among them: the lines about it say so themselves.
std::map<std::string, std::string> unansweredComponents(client::Client& client,
                                                        const std::vector<std::string>& paths);

// The stringified reference of the component at each path, "" for one that
// is not bound or does not answer.
std::map<std::string, std::string> liveObjects(client::Client& client,
                                               const std::vector<std::string>& paths);

} // namespace rtctl
