// The operations of service interfaces as rtctl's omniidl back end prints
// them (tools/rtctl/idl/rtctl_signatures.py describes the text), read into
// types rtctl converts values by.
#pragma once

#include "TypeSpec.h"

#include <string>
#include <vector>

namespace rtctl {

enum class Direction { In, Out, InOut };

struct Parameter {
    Direction direction = Direction::In;
    std::string name;
    TypePtr type;
};

struct Operation {
    std::string name;
    bool oneway = false;
    TypePtr result;
    std::vector<Parameter> parameters;
    std::vector<TypePtr> raises; // structs: the exceptions' repository ids and members
};

struct Interface {
    std::string repoId; // "IDL:Standin/Values:1.0"
    std::string scopedName; // "Standin::Values"
    std::vector<Operation> operations;

    const Operation* find(const std::string& operation) const;
};

// Appends the interfaces of one back-end output to `out`; false with
// "line N: what" in problem when the text is not such output.
bool readSignatures(const std::string& text, std::vector<Interface>& out, std::string& problem);

// Whether the name a port gives its interface ("MyService",
// "SimpleService::MyService", "IDL:SimpleService/MyService:1.0") names this one.
bool interfaceMatches(const Interface& itf, const std::string& type_name);

} // namespace rtctl
