#include "component/NVList.h"

namespace RTC {

void toNVList(SDOPackage::NVList& list, const coil::Properties& values)
{
    std::vector<std::string> names = values.propertyNames();
    list.length(static_cast<CORBA::ULong>(names.size()));
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        list[i].name = names[i].c_str();
        list[i].value <<= values.getProperty(names[i]).c_str();
    }
}

} // namespace RTC
