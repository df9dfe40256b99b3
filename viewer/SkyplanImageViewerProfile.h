#pragma once
// The SkyplanImageViewer profile that the factory is registered with: what
// tools see before the component exists.

// The eleven standard keys, then the defaults, widgets and constraints of the
// eighteen parameters in binding order, as key, value, ... pairs ended by an
// empty key.
extern const char* const skyplanimageviewer_spec[];
