// Where each camera slot's image lies in the composite: the placed, turned
// image's rectangle on the canvas, shifted into the output window and
// clipped to it, from the composition's fixed geometry and the current
// positions. Rotated slots keep their 320 x 240 rectangle (the corners that
// leave it are lost), so the rectangle is exact.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tune {

struct SlotOutline {
    char slot; // 'A' ... 'H'
    int x, y; // composite column and row of the top-left corner
    int width, height;
    bool shown; // the slot's display switch is "On"
};

// Empty unless the values hold every slot's integer position (the composer's
// parameters); a slot wholly outside the window is left out.
std::vector<SlotOutline> slotOutlines(const std::map<std::string, std::string>& values);

} // namespace tune
