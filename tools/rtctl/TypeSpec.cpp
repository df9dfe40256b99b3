#include "TypeSpec.h"

namespace rtctl {

namespace {

std::string lastScope(const std::string& repo_id)
{
    // "IDL:RTC/Time:1.0" -> "RTC::Time"
    std::string body = repo_id;
    if (body.compare(0, 4, "IDL:") == 0)
        body = body.substr(4);
    std::size_t colon = body.rfind(':');
    if (colon != std::string::npos)
        body = body.substr(0, colon);
    std::string out;
    for (char c : body)
        out += c == '/' ? std::string("::") : std::string(1, c);
    return out;
}

} // namespace

std::string typeName(const TypeSpec& type)
{
    switch (type.kind) {
    case TypeKind::Void:
        return "void";
    case TypeKind::Short:
        return "short";
    case TypeKind::UShort:
        return "unsigned short";
    case TypeKind::Long:
        return "long";
    case TypeKind::ULong:
        return "unsigned long";
    case TypeKind::LongLong:
        return "long long";
    case TypeKind::ULongLong:
        return "unsigned long long";
    case TypeKind::Float:
        return "float";
    case TypeKind::Double:
        return "double";
    case TypeKind::Boolean:
        return "boolean";
    case TypeKind::Char:
        return "char";
    case TypeKind::Octet:
        return "octet";
    case TypeKind::String:
        return "string";
    case TypeKind::WChar:
        return "wchar";
    case TypeKind::WString:
        return "wstring";
    case TypeKind::Sequence:
        return "sequence<" + typeName(*type.element) + ">";
    case TypeKind::Array:
        return typeName(*type.element) + "[" + std::to_string(type.bound) + "]";
    case TypeKind::Enum:
    case TypeKind::Struct:
    case TypeKind::ObjectRef:
        return lastScope(type.repoId);
    case TypeKind::Unsupported:
        return type.name;
    }
    return "?";
}

std::string unsupportedPart(const TypeSpec& type)
{
    switch (type.kind) {
    case TypeKind::Unsupported:
    case TypeKind::ObjectRef:
        return typeName(type);
    case TypeKind::Sequence:
    case TypeKind::Array:
        return unsupportedPart(*type.element);
    case TypeKind::Struct:
        for (const Field& field : type.fields) {
            std::string part = unsupportedPart(*field.type);
            if (!part.empty())
                return part;
        }
        return "";
    default:
        return "";
    }
}

} // namespace rtctl
