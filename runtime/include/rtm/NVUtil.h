// NVUtil: helpers for the name/value lists (SDOPackage::NVList) of the
// standard interfaces, as the middleware's utility namespace offers them.
#ifndef RTM_NVUTIL_H
#define RTM_NVUTIL_H

#include <coil/Properties.h>
#include <rtm/idl/SDOPackageSkel.h>

#include <iostream>
#include <string>

namespace NVUtil {

// A name/value pair whose value is put in the Any as it is.
template <class Value>
SDOPackage::NameValue newNV(const char* name, Value value)
{
    SDOPackage::NameValue nv;
    nv.name = CORBA::string_dup(name);
    nv.value <<= value;
    return nv;
}
// Strings are copied into the Any.
template <>
inline SDOPackage::NameValue newNV(const char* name, const char* value)
{
    SDOPackage::NameValue nv;
    nv.name = CORBA::string_dup(name);
    nv.value <<= value;
    return nv;
}
SDOPackage::NameValue newNVChar(const char* name, const CORBA::Char value);
SDOPackage::NameValue newNVBool(const char* name, const CORBA::Boolean value);
SDOPackage::NameValue newNVOctet(const char* name, const CORBA::Octet value);
SDOPackage::NameValue newNVAny(const char* name, const CORBA::Any& value);

// Replaces nv with one string entry per property.
void copyFromProperties(SDOPackage::NVList& nv, const coil::Properties& prop);
// Sets the string entries of nv in prop (other values are passed over).
void copyToProperties(coil::Properties& prop, const SDOPackage::NVList& nv);
coil::Properties toProperties(const SDOPackage::NVList& nv);

// The value of name; throws SDOPackage::InvalidParameter when there is none.
const CORBA::Any& find(const SDOPackage::NVList& nv, const char* name);
// Index of name, or -1.
CORBA::Long find_index(const SDOPackage::NVList& nv, const char* name);
bool isString(const SDOPackage::NVList& nv, const char* name);
bool isStringValue(const SDOPackage::NVList& nv, const char* name, const char* value);
// The string value of name, or "" when it is missing or not a string.
std::string toString(const SDOPackage::NVList& nv, const char* name);
// Appends value to name's comma-separated string value (adds the entry when
// missing); a value there already is not added twice. False when name's
// value is not a string.
bool appendStringValue(SDOPackage::NVList& nv, const char* name, const char* value);
// Appends the entries of src to dest.
void append(SDOPackage::NVList& dest, const SDOPackage::NVList& src);

// Writes "name: value" lines (values that are not strings are named by their
// kind).
std::ostream& dump(std::ostream& out, const SDOPackage::NVList& nv);
std::ostream& dump_to_stream(std::ostream& out, const SDOPackage::NVList& nv);
void dump(const SDOPackage::NVList& nv);
std::string toString(const SDOPackage::NVList& nv);

} // namespace NVUtil

#endif // RTM_NVUTIL_H
