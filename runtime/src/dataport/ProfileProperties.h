// Reading and writing the name/value properties of connector profiles.
#ifndef RTM_DATAPORT_PROFILEPROPERTIES_H
#define RTM_DATAPORT_PROFILEPROPERTIES_H

#include <rtm/ConnectionRules.h>

#include "SDOPackage.hh"

#include <string>

namespace RTC {
namespace dataport {

// The string-valued entries; entries of other types are left out.
PropertyMap stringProperties(const SDOPackage::NVList& list);

std::string stringProperty(const SDOPackage::NVList& list, const std::string& key);

// Replaces the entry of that name, or appends one.
void setStringProperty(SDOPackage::NVList& list, const std::string& key, const std::string& value);
void setAnyProperty(SDOPackage::NVList& list, const std::string& key, const CORBA::Any& value);

// A new reference to the object stored under key, or nil.
CORBA::Object_ptr objectProperty(const SDOPackage::NVList& list, const std::string& key);

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_PROFILEPROPERTIES_H
