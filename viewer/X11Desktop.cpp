#include "X11Desktop.h"

#include <X11/Xlib.h>

namespace skyplan {

std::optional<WindowSize> queryDesktopSize()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    const int screen = DefaultScreen(display);
    const WindowSize size{DisplayWidth(display, screen), DisplayHeight(display, screen)};
    XCloseDisplay(display);
    return size;
}

} // namespace skyplan
