#pragma once
// What the X display named by $DISPLAY offers the viewer.

#include <optional>

#include "WindowLayout.h"

namespace skyplan {

// The size in pixels of the default screen of the display named by $DISPLAY,
// or nothing when no display can be opened. HighGUI's Qt backend aborts the
// process when it finds no display, so this is asked before any window call.
std::optional<WindowSize> queryDesktopSize();

} // namespace skyplan
