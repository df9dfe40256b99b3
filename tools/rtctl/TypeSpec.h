// A type as rtctl converts values of it: the shapes IDL types take on the
// wire, aliases resolved. Built from an IDL file's signatures (service calls)
// or from a data type's TypeCode (data ports).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rtctl {

enum class TypeKind {
    Void,
    Short,
    UShort,
    Long,
    ULong,
    LongLong,
    ULongLong,
    Float,
    Double,
    Boolean,
    Char,
    Octet,
    String,
    WChar,
    WString,
    Sequence,
    Array,
    Enum,
    Struct,
    ObjectRef,
    Unsupported,
};

struct TypeSpec;
using TypePtr = std::shared_ptr<const TypeSpec>;

struct Field {
    std::string name;
    TypePtr type;
};

struct TypeSpec {
    TypeKind kind = TypeKind::Void;
    std::string repoId; // enum, struct, objref
    std::string name; // struct: its name; unsupported: what it is
    std::uint32_t bound = 0; // sequence: 0 unbounded; array: its length
    TypePtr element; // sequence, array
    std::vector<std::string> enumerators; // enum
    std::vector<Field> fields; // struct
};

// "long", "sequence<float>", "RTC::Time" ...: the type as an operator reads it.
std::string typeName(const TypeSpec& type);
// The first part of the type that rtctl cannot convert ("" when none).
std::string unsupportedPart(const TypeSpec& type);

} // namespace rtctl
