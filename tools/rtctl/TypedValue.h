// Values of declared types as an operator types and reads them, with no ORB:
// a value is held as JSON (integers, numbers, booleans, strings, enumerator
// names, arrays for sequences, objects for structs, fields in order) after
// it has been checked against its type. Conversions throw ValueError with a
// one-line reason naming the part that does not fit.
#pragma once

#include "TypeSpec.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace rtctl {

using Json = nlohmann::ordered_json;

struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value typed on the command line: integers (range-checked), floating
// point, true/false, enumerator names, strings as they are (wide ones as
// UTF-8); sequences as a comma list ("1,2,3", "" for none) or JSON; structs
// as JSON.
Json parseValueText(const TypeSpec& type, const std::string& text);

// A JSON value checked against the type and brought to its form: numbers in
// range, enumerators by name, every field of a struct (a missing time stamp
// of type RTC::Time counts as zero).
Json checkJson(const TypeSpec& type, const Json& value, const std::string& where = "value");

// The value as text: a string as it is, numbers in their shortest exact form
// (a float's as a float), composites as one line of JSON.
std::string formatText(const TypeSpec& type, const Json& value);
// The value as JSON, floats in their shortest exact form.
std::string formatJson(const TypeSpec& type, const Json& value);

} // namespace rtctl
