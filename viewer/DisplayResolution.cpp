#include "DisplayResolution.h"

namespace skyplan {

bool desktopFitsLayout(WindowSize desktop, WindowSize required)
{
    return desktop.width >= required.width && desktop.height >= required.height;
}

void checkDisplayResolution(WindowSize desktop, WindowSize required, std::ostream& out)
{
    if (desktopFitsLayout(desktop, required))
        return;
    out << "Display resolution is not enough." << std::endl;
    out << "some Images may not display." << std::endl;
}

} // namespace skyplan
