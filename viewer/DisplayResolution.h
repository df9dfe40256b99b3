#pragma once
// The warning for a desktop too small for the window layout.

#include <ostream>

#include "WindowLayout.h"

namespace skyplan {

bool desktopFitsLayout(WindowSize desktop);

// Writes the two warning lines to `out` when the desktop is smaller than the
// layout needs in either direction; nothing otherwise.
void checkDisplayResolution(WindowSize desktop, std::ostream& out);

}  // namespace skyplan
