// A data port's defaults for its connections, from the process's settings.
#ifndef RTM_DATAPORT_PORTDEFAULTS_H
#define RTM_DATAPORT_PORTDEFAULTS_H

#include <rtm/ConnectionPolicy.h>

#include <coil/Properties.h>

#include <string>

namespace RTC {
namespace dataport {

// Reads dataport.stall_timeout, dataport.give_up_time and
// dataport.allow_dup_connection; a value that does not read is reported in
// one line naming `who` and keeps its default.
PortSettings portSettingsFrom(const coil::Properties& settings, const std::string& who);

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_PORTDEFAULTS_H
