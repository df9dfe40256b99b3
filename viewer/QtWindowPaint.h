#pragma once
// What the viewer tells Qt about HighGUI's windows, where HighGUI runs on Qt.

#include <string>

namespace skyplan {

// HighGUI paints a window's picture over the whole of its view; telling Qt
// so spares it filling the view's background before every picture. Does
// nothing where HighGUI does not run on Qt, or off Qt's thread.
void markViewOpaque(const std::string& title);

} // namespace skyplan
