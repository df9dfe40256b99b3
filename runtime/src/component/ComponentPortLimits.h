// A port's limits as its component's properties set them (the component's
// config file, or "<category>.<type_name>.port...." in rtc.conf / -o).
#pragma once

#include <coil/Properties.h>

#include <cstddef>
#include <string>

namespace RTC {

// connection_limit of a port: "port.<kind>.<name>.connection_limit" (kind
// inport, outport or corbaport, as the port type says), else
// "port.connection_limit" for every port of the component, else
// default_limit. -1 is no limit. A value that is no integer of at least -1
// gives default_limit and a line in problem.
int connectionLimitSetting(const coil::Properties& component, const std::string& port_type,
                           const std::string& port_name, int default_limit, std::string& problem);

// The largest record an InPort takes, in bytes:
// "port.inport.<name>.max_record_size", else "port.inport.max_record_size",
// else default_size. A value that is no positive integer gives default_size
// and a line in problem.
std::size_t maxRecordSizeSetting(const coil::Properties& component, const std::string& port_name,
                                 std::size_t default_size, std::string& problem);

} // namespace RTC
