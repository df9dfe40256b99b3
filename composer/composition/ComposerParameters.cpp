#include "ComposerParameters.h"

#include <sstream>

namespace skyplan {

namespace {

constexpr ParameterSpec angle(const char* name, const char* def)
{
    return {name, def, "slider.1", "-360<=x<=360", false, -360, 360};
}
constexpr ParameterSpec coord(const char* name, const char* def, const char* constraint, int max)
{
    return {name, def, "slider.1", constraint, false, 0, max};
}
constexpr ParameterSpec onOff(const char* name)
{
    return {name, "On", "radio", "(On,Off)", true, 0, 0};
}

using IntField = int ComposerParameters::*;
using TextField = std::string ComposerParameters::*;

// Same order as kComposerParameters.
constexpr std::array<IntField, kIntegerParameterCount> kIntFields = {
    &ComposerParameters::Angle_B,   &ComposerParameters::Angle_D,   &ComposerParameters::Angle_E,
    &ComposerParameters::Angle_F,   &ComposerParameters::Angle_H,   &ComposerParameters::Coord_X_A,
    &ComposerParameters::Coord_Y_A, &ComposerParameters::Coord_X_B, &ComposerParameters::Coord_Y_B,
    &ComposerParameters::Coord_X_C, &ComposerParameters::Coord_Y_C, &ComposerParameters::Coord_X_D,
    &ComposerParameters::Coord_Y_D, &ComposerParameters::Coord_X_E, &ComposerParameters::Coord_Y_E,
    &ComposerParameters::Coord_X_F, &ComposerParameters::Coord_Y_F, &ComposerParameters::Coord_X_G,
    &ComposerParameters::Coord_Y_G, &ComposerParameters::Coord_X_H, &ComposerParameters::Coord_Y_H};

constexpr std::array<TextField, kSlotCount> kDisplayFields = {
    &ComposerParameters::Display_A, &ComposerParameters::Display_B, &ComposerParameters::Display_C,
    &ComposerParameters::Display_D, &ComposerParameters::Display_E, &ComposerParameters::Display_F,
    &ComposerParameters::Display_G, &ComposerParameters::Display_H};

// Slots of the five angles, in binding order.
constexpr std::array<int, 5> kAngleSlots = {1, 3, 4, 5, 7};

} // namespace

const std::array<ParameterSpec, kParameterCount> kComposerParameters = {{
    angle("Angle_B", "-24"),
    angle("Angle_D", "-158"),
    angle("Angle_E", "-180"),
    angle("Angle_F", "-202"),
    angle("Angle_H", "-340"),
    coord("Coord_X_A", "135", "0<=x<=257", 257),
    coord("Coord_Y_A", "0", "0<=x<=400", 400),
    coord("Coord_X_B", "210", "0<=x<=257", 257),
    coord("Coord_Y_B", "23", "0<=x<=400", 400),
    coord("Coord_X_C", "337", "0<=x<=337", 337),
    coord("Coord_Y_C", "160", "0<=x<=320", 320),
    coord("Coord_X_D", "202", "0<=x<=257", 257),
    coord("Coord_Y_D", "382", "0<=x<=400", 400),
    coord("Coord_X_E", "135", "0<=x<=257", 257),
    coord("Coord_Y_E", "400", "0<=x<=400", 400),
    coord("Coord_X_F", "30", "0<=x<=257", 257),
    coord("Coord_Y_F", "382", "0<=x<=400", 400),
    coord("Coord_X_G", "0", "0<=x<=337", 337),
    coord("Coord_Y_G", "160", "0<=x<=320", 320),
    coord("Coord_X_H", "35", "0<=x<=257", 257),
    coord("Coord_Y_H", "20", "0<=x<=400", 400),
    onOff("Display_A"),
    onOff("Display_B"),
    onOff("Display_C"),
    onOff("Display_D"),
    onOff("Display_E"),
    onOff("Display_F"),
    onOff("Display_G"),
    onOff("Display_H"),
}};

int parameterIndex(const std::string& name)
{
    for (int i = 0; i < kParameterCount; ++i) {
        if (name == kComposerParameters[i].name)
            return i;
    }
    return -1;
}

int& integerParameter(ComposerParameters& p, int index)
{
    return p.*kIntFields.at(index);
}
int integerParameter(const ComposerParameters& p, int index)
{
    return p.*kIntFields.at(index);
}
std::string& displayParameter(ComposerParameters& p, int slot)
{
    return p.*kDisplayFields.at(slot);
}
const std::string& displayParameter(const ComposerParameters& p, int slot)
{
    return p.*kDisplayFields.at(slot);
}

bool setParameter(ComposerParameters& p, const std::string& name, const std::string& text,
                  std::string* error)
{
    const int index = parameterIndex(name);
    if (index < 0) {
        if (error)
            *error = "unknown parameter \"" + name + "\"";
        return false;
    }
    if (index >= kIntegerParameterCount) {
        displayParameter(p, index - kIntegerParameterCount) = text;
        return true;
    }
    // Stream extraction as the middleware's binding does it: leading blanks are
    // skipped, trailing text is ignored, no digits or overflow fail.
    std::istringstream in(text);
    int value = 0;
    if (!(in >> value)) {
        if (error)
            *error = "parameter " + name + ": \"" + text + "\" is not a 32-bit integer";
        return false;
    }
    integerParameter(p, index) = value;
    return true;
}

bool checkConfiguration(const ComposerParameters& p, CompositionSettings* out)
{
    for (int i = 0; i < kIntegerParameterCount; ++i) {
        const int value = integerParameter(p, i);
        if (value < kComposerParameters[i].min || value > kComposerParameters[i].max)
            return false;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string& text = displayParameter(p, slot);
        if (text != "Off" && text != "On")
            return false;
    }
    if (out) {
        CompositionSettings s;
        for (int i = 0; i < 5; ++i)
            s.angle[kAngleSlots[i]] = integerParameter(p, i);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            s.x[slot] = integerParameter(p, 5 + 2 * slot);
            s.y[slot] = integerParameter(p, 6 + 2 * slot);
            s.display[slot] = displayParameter(p, slot) == "On";
        }
        *out = s;
    }
    return true;
}

void storePlacement(const CompositionSettings& s, ComposerParameters* p)
{
    for (int i = 0; i < 5; ++i)
        integerParameter(*p, i) = s.angle[kAngleSlots[i]];
    for (int slot = 0; slot < kSlotCount; ++slot) {
        integerParameter(*p, 5 + 2 * slot) = s.x[slot];
        integerParameter(*p, 6 + 2 * slot) = s.y[slot];
    }
}

} // namespace skyplan
