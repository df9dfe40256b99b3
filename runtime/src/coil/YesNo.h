// Yes/no settings and connection properties, read through coil::toBool as
// the middleware reads them: YES or NO in any letter case. Anything else
// gives the default, with the one line that names the key and the default.
#pragma once

#include <string>

namespace RTC {

// The value of key (one of YES/NO); otherwise default_value, and `problem`
// says so: `KEY "VALUE" is not YES or NO; using the default (NO)`.
bool readYesNo(const std::string& key, const std::string& value, bool default_value,
               std::string& problem);

// The line readYesNo gives for a value that is neither word.
std::string yesNoProblem(const std::string& key, const std::string& value, bool default_value);

} // namespace RTC
