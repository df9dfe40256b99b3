// NVUtil: name/value list helpers for component code.
#include <rtm/NVUtil.h>

#include <sstream>

namespace NVUtil {

SDOPackage::NameValue newNVChar(const char* name, const CORBA::Char value)
{
    SDOPackage::NameValue nv;
    nv.name = CORBA::string_dup(name);
    nv.value <<= CORBA::Any::from_char(value);
    return nv;
}

SDOPackage::NameValue newNVBool(const char* name, const CORBA::Boolean value)
{
    SDOPackage::NameValue nv;
    nv.name = CORBA::string_dup(name);
    nv.value <<= CORBA::Any::from_boolean(value);
    return nv;
}

SDOPackage::NameValue newNVOctet(const char* name, const CORBA::Octet value)
{
    SDOPackage::NameValue nv;
    nv.name = CORBA::string_dup(name);
    nv.value <<= CORBA::Any::from_octet(value);
    return nv;
}

SDOPackage::NameValue newNVAny(const char* name, const CORBA::Any& value)
{
    SDOPackage::NameValue nv;
    nv.name = CORBA::string_dup(name);
    nv.value = value;
    return nv;
}

void copyFromProperties(SDOPackage::NVList& nv, const coil::Properties& prop)
{
    std::vector<std::string> keys = prop.propertyNames();
    nv.length(static_cast<CORBA::ULong>(keys.size()));
    for (CORBA::ULong i = 0; i < keys.size(); ++i) {
        nv[i].name = CORBA::string_dup(keys[i].c_str());
        nv[i].value <<= prop.getProperty(keys[i]).c_str();
    }
}

void copyToProperties(coil::Properties& prop, const SDOPackage::NVList& nv)
{
    for (CORBA::ULong i = 0; i < nv.length(); ++i) {
        const char* value = nullptr;
        if (nv[i].value >>= value)
            prop.setProperty(nv[i].name.in(), value);
    }
}

coil::Properties toProperties(const SDOPackage::NVList& nv)
{
    coil::Properties prop;
    copyToProperties(prop, nv);
    return prop;
}

CORBA::Long find_index(const SDOPackage::NVList& nv, const char* name)
{
    const std::string wanted(name ? name : "");
    for (CORBA::ULong i = 0; i < nv.length(); ++i)
        if (wanted == nv[i].name.in())
            return static_cast<CORBA::Long>(i);
    return -1;
}

const CORBA::Any& find(const SDOPackage::NVList& nv, const char* name)
{
    CORBA::Long index = find_index(nv, name);
    if (index < 0)
        throw SDOPackage::InvalidParameter(
            CORBA::string_dup((std::string("no entry named ") + (name ? name : "")).c_str()));
    return nv[static_cast<CORBA::ULong>(index)].value;
}

bool isString(const SDOPackage::NVList& nv, const char* name)
{
    CORBA::Long index = find_index(nv, name);
    if (index < 0)
        return false;
    const char* value = nullptr;
    return (nv[static_cast<CORBA::ULong>(index)].value >>= value) != 0;
}

bool isStringValue(const SDOPackage::NVList& nv, const char* name, const char* value)
{
    return isString(nv, name) && toString(nv, name) == (value ? value : "");
}

std::string toString(const SDOPackage::NVList& nv, const char* name)
{
    CORBA::Long index = find_index(nv, name);
    const char* value = nullptr;
    if (index < 0 || !(nv[static_cast<CORBA::ULong>(index)].value >>= value))
        return "";
    return value;
}

bool appendStringValue(SDOPackage::NVList& nv, const char* name, const char* value)
{
    CORBA::Long index = find_index(nv, name);
    if (index < 0) {
        CORBA::ULong len = nv.length();
        nv.length(len + 1);
        nv[len] = newNV(name, value);
        return true;
    }
    const char* current = nullptr;
    SDOPackage::NameValue& entry = nv[static_cast<CORBA::ULong>(index)];
    if (!(entry.value >>= current))
        return false;
    std::string list(current);
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
        if (item == value)
            return true;
    list = list.empty() ? value : list + "," + value;
    entry.value <<= list.c_str();
    return true;
}

void append(SDOPackage::NVList& dest, const SDOPackage::NVList& src)
{
    CORBA::ULong len = dest.length();
    dest.length(len + src.length());
    for (CORBA::ULong i = 0; i < src.length(); ++i)
        dest[len + i] = src[i];
}

std::ostream& dump(std::ostream& out, const SDOPackage::NVList& nv)
{
    for (CORBA::ULong i = 0; i < nv.length(); ++i) {
        const char* text = nullptr;
        out << nv[i].name.in() << ": ";
        if (nv[i].value >>= text) {
            out << text;
        } else {
            CORBA::TypeCode_var type = nv[i].value.type();
            out << "not a string value (" << type->kind() << ")";
        }
        out << std::endl;
    }
    return out;
}

std::ostream& dump_to_stream(std::ostream& out, const SDOPackage::NVList& nv)
{
    return dump(out, nv);
}

void dump(const SDOPackage::NVList& nv)
{
    dump(std::cout, nv);
}

std::string toString(const SDOPackage::NVList& nv)
{
    std::ostringstream out;
    dump(out, nv);
    return out.str();
}

} // namespace NVUtil
