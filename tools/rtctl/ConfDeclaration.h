// What a component declares about a configuration parameter, and whether a
// value fits it: the type (conf.__type__.NAME: "int", "double", "string",
// "vector<float>", ...) and the constraint (conf.__constraints__.NAME:
// "0<=x<=100", "x>0", "(on,off)"; for a vector, each element). No ORB.
#pragma once

#include <map>
#include <string>

namespace rtctl {

struct ConfDeclaration {
    std::string type; // "" when not declared
    std::string constraint; // "" when not declared
};

// From the profile's "conf.__type__.NAME" / "conf.__constraints__.NAME"
// entries, else from the "__type__" / "__constraints__" sets' NAME entries.
ConfDeclaration declarationOf(const std::string& name,
                              const std::map<std::string, std::string>& profile,
                              const std::map<std::string, std::string>& type_set,
                              const std::map<std::string, std::string>& constraint_set);

struct ConfCheck {
    bool checked = false; // something was declared that rtctl understands
    std::string problem; // "" when the value fits
    std::string unchecked; // what was declared that rtctl does not understand
};

ConfCheck checkConfValue(const std::string& name, const ConfDeclaration& declaration,
                         const std::string& value);

} // namespace rtctl
