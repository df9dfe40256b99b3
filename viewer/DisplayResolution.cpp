#include "DisplayResolution.h"

namespace skyplan {

bool desktopFitsLayout(WindowSize desktop) {
  return desktop.width >= kRequiredDesktop.width && desktop.height >= kRequiredDesktop.height;
}

void checkDisplayResolution(WindowSize desktop, std::ostream& out) {
  if (desktopFitsLayout(desktop)) return;
  out << "Display resolution is not enough." << std::endl;
  out << "some Images may not display." << std::endl;
}

}  // namespace skyplan
