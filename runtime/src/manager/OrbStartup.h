// Starting the manager's ORB: a setting the ORB refuses ends the program
// with one line naming the setting, not with an uncaught exception.
#pragma once

#include <coil/Properties.h>

#include <omniORB4/CORBA.h>

#include <functional>
#include <string>
#include <vector>

namespace RTC {

// ORB_init with these arguments and the root POA. On failure prints one line
// and ends the process with status 1.
// after_init runs between ORB_init and the root POA (which opens the
// endpoints). The ORB's lines show no value of a password option in args
// nor any of secrets (such as the key password set up before).
void startOrbOrExit(const std::vector<std::string>& args, const coil::Properties& config,
                    const std::vector<std::string>& orb_options, CORBA::ORB_var& orb,
                    PortableServer::POA_var& poa, const std::function<void()>& after_init = {},
                    const std::vector<std::string>& secrets = {});

// The line for an ORB that did not start: the settings at fault (those whose
// text the ORB's messages name, else every ORB setting given), the ORB's
// last message and the exception's name; the values of password options
// are masked, in the settings and in the ORB's message alike.
std::string orbFailureLine(const coil::Properties& config,
                           const std::vector<std::string>& orb_options,
                           const std::vector<std::string>& orb_messages,
                           const std::string& exception_name);

} // namespace RTC
