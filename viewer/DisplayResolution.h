#pragma once
// The warning for a desktop too small for the window layout.

#include <ostream>

#include "WindowLayout.h"

namespace skyplan {

bool desktopFitsLayout(WindowSize desktop, WindowSize required);

// Writes the two warning lines to `out` when the desktop is smaller than the
// required size in either direction; nothing otherwise.
void checkDisplayResolution(WindowSize desktop, WindowSize required, std::ostream& out);

} // namespace skyplan
