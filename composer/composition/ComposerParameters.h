// The composer's 29 configuration parameters: their profile table, raw values
// as the middleware binds them, and the range check done before composing.
#pragma once

#include <array>
#include <string>

#include "Composition.h"

namespace skyplan {

struct ParameterSpec {
    const char* name;
    const char* defaultText;
    const char* widget;
    const char* constraint;
    bool isSwitch; // "On"/"Off" string; otherwise an integer in [min, max]
    int min;
    int max;
};

constexpr int kParameterCount = 29;
constexpr int kIntegerParameterCount = 21;

// Binding order: Angle_B, D, E, F, H; Coord_X_A, Coord_Y_A, ... Coord_Y_H;
// Display_A ... Display_H.
extern const std::array<ParameterSpec, kParameterCount> kComposerParameters;

// Index into kComposerParameters, or -1 for an unknown name.
int parameterIndex(const std::string& name);

// Raw values, defaults as in the table.
struct ComposerParameters {
    int Angle_B = -24, Angle_D = -158, Angle_E = -180, Angle_F = -202, Angle_H = -340;
    int Coord_X_A = 135, Coord_Y_A = 0;
    int Coord_X_B = 210, Coord_Y_B = 23;
    int Coord_X_C = 337, Coord_Y_C = 160;
    int Coord_X_D = 202, Coord_Y_D = 382;
    int Coord_X_E = 135, Coord_Y_E = 400;
    int Coord_X_F = 30, Coord_Y_F = 382;
    int Coord_X_G = 0, Coord_Y_G = 160;
    int Coord_X_H = 35, Coord_Y_H = 20;
    std::string Display_A = "On", Display_B = "On", Display_C = "On", Display_D = "On",
                Display_E = "On", Display_F = "On", Display_G = "On", Display_H = "On";
};

// The integer at binding position index (0..20), and the switch of a slot.
int& integerParameter(ComposerParameters& p, int index);
int integerParameter(const ComposerParameters& p, int index);
std::string& displayParameter(ComposerParameters& p, int slot);
const std::string& displayParameter(const ComposerParameters& p, int slot);

// Sets one parameter from its text the way the middleware's binding does:
// integers by stream extraction into a 32-bit int, strings as they are.
// Unknown names and texts that do not convert leave p unchanged, return false
// and explain why in *error (when given). Ranges are not checked here.
bool setParameter(ComposerParameters& p, const std::string& name, const std::string& text,
                  std::string* error);

// Checks the 21 integers in binding order against their inclusive ranges and
// each switch for exactly "On" or "Off". Prints nothing: the caller prints
// "[ERROR MESSEGE]Configuration Set Error!!" on false. On success fills *out.
bool checkConfiguration(const ComposerParameters& p, CompositionSettings* out);

// Sets the 21 integers of p to the angles and positions of s (the inverse of
// the integer part of checkConfiguration); the switches stay as they are.
void storePlacement(const CompositionSettings& s, ComposerParameters* p);

} // namespace skyplan
