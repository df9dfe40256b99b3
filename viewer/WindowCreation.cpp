#include "WindowCreation.h"

namespace skyplan {

void createWindows(const WindowSettings& settings, WindowSystem& windows, std::ostream& out)
{
    out << "create window sequence bigin" << std::endl;
    const auto& table = windowTable();
    for (int i = 0; i < kWindowCount; ++i) {
        const WindowPlacement& place = table[i];
        if (settings.showMode[i] != 1) {
            out << "not create window [" << place.title << "]" << std::endl;
            continue;
        }
        const std::optional<WindowSize> size = windowSizeForShowSize(settings.showSize[i]);
        if (!size)
            continue;
        out << "create window [" << place.title << "]/size:" << settings.showSize[i] << std::endl;
        windows.namedWindow(place.title);
        windows.resizeWindow(place.title, size->width, size->height);
        windows.moveWindow(place.title, place.x, place.y);
    }
    out << "create window sequence end" << std::endl;
}

} // namespace skyplan
