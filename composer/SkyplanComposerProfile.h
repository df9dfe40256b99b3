// The SkyplanComposer profile that the factory is registered with.
#pragma once

// The eleven keys, then the 29 parameters' defaults, widgets and constraints,
// as key, value, ... pairs ended by an empty key.
extern const char* const skyplancomposer_spec[];
