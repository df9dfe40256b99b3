#include "dataport/ProfileProperties.h"

namespace RTC {
namespace dataport {

namespace {

CORBA::ULong indexOf(const SDOPackage::NVList& list, const std::string& key)
{
    for (CORBA::ULong i = 0; i < list.length(); ++i)
        if (key == static_cast<const char*>(list[i].name))
            return i;
    return list.length();
}

CORBA::ULong slotFor(SDOPackage::NVList& list, const std::string& key)
{
    CORBA::ULong i = indexOf(list, key);
    if (i == list.length()) {
        list.length(i + 1);
        list[i].name = CORBA::string_dup(key.c_str());
    }
    return i;
}

} // namespace

PropertyMap stringProperties(const SDOPackage::NVList& list)
{
    PropertyMap properties;
    for (CORBA::ULong i = 0; i < list.length(); ++i) {
        const char* value = nullptr;
        if (list[i].value >>= value)
            properties[static_cast<const char*>(list[i].name)] = value ? value : "";
    }
    return properties;
}

std::string stringProperty(const SDOPackage::NVList& list, const std::string& key)
{
    CORBA::ULong i = indexOf(list, key);
    const char* value = nullptr;
    if (i < list.length() && (list[i].value >>= value) && value)
        return value;
    return std::string();
}

void setStringProperty(SDOPackage::NVList& list, const std::string& key, const std::string& value)
{
    CORBA::ULong i = slotFor(list, key);
    list[i].value <<= value.c_str();
}

void setAnyProperty(SDOPackage::NVList& list, const std::string& key, const CORBA::Any& value)
{
    CORBA::ULong i = slotFor(list, key);
    list[i].value = value;
}

CORBA::Object_ptr objectProperty(const SDOPackage::NVList& list, const std::string& key)
{
    CORBA::ULong i = indexOf(list, key);
    CORBA::Object_ptr object = CORBA::Object::_nil();
    if (i < list.length() && (list[i].value >>= CORBA::Any::to_object(object)))
        return object;
    return CORBA::Object::_nil();
}

} // namespace dataport
} // namespace RTC
