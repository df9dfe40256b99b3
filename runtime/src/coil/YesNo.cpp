#include "coil/YesNo.h"

#include <coil/LoggedValue.h>
#include <coil/stringutil.h>

namespace RTC {

std::string yesNoProblem(const std::string& key, const std::string& value, bool default_value)
{
    return key + " \"" + coil::loggedValue(value) + "\" is not YES or NO; using the default (" +
        (default_value ? "YES" : "NO") + ")";
}

bool readYesNo(const std::string& key, const std::string& value, bool default_value,
               std::string& problem)
{
    if (!coil::isBoolWord(value, "YES", "NO")) {
        problem = yesNoProblem(key, value, default_value);
        return default_value;
    }
    return coil::toBool(value, "YES", "NO", default_value);
}

} // namespace RTC
