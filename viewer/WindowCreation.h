#pragma once
// Creating the viewer's windows at activation, with the console lines that
// tell the operator which windows were opened.

#include <array>
#include <ostream>

#include "WindowLayout.h"
#include "WindowSystem.h"

namespace skyplan {

// Show mode and show size of every window, in window order A..H, then I.
struct WindowSettings {
    std::array<int, kWindowCount> showMode;
    std::array<int, kWindowCount> showSize;
};

// Opens, sizes and places every window whose show mode is 1 and whose show
// size is known, writing one line per window to `out`. A shown window with an
// unknown show size is left for its first image to open.
void createWindows(const WindowSettings& settings, WindowSystem& windows, std::ostream& out);

} // namespace skyplan
