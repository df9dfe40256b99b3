#include "SlotOutlines.h"

#include "Composition.h"
#include "GroundPlaneGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace tune {

namespace {

bool integerValue(const std::map<std::string, std::string>& values, const std::string& name,
                  int& out)
{
    auto found = values.find(name);
    if (found == values.end() || found->second.empty())
        return false;
    char* end = nullptr;
    long value = std::strtol(found->second.c_str(), &end, 10);
    if (*end != '\0' || value < -100000 || value > 100000)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

std::vector<SlotOutline> slotOutlines(const std::map<std::string, std::string>& values)
{
    std::vector<SlotOutline> outlines;
    for (int slot = 0; slot < skyplan::kSlotCount; ++slot) {
        const skyplan::SlotLayout& layout = skyplan::kSlotLayouts[slot];
        const std::string letter(1, layout.letter);
        int x = 0, y = 0;
        if (!integerValue(values, "Coord_X_" + letter, x) ||
            !integerValue(values, "Coord_Y_" + letter, y))
            return {};
        int left = std::max(x - skyplan::kWindowLeft, 0);
        int top = std::max(y - skyplan::kWindowTop, 0);
        int right = std::min(x + layout.width - skyplan::kWindowLeft, skyplan::kCompositeWidth);
        int bottom = std::min(y + layout.height - skyplan::kWindowTop, skyplan::kCompositeHeight);
        if (right <= left || bottom <= top)
            continue;
        auto display = values.find("Display_" + letter);
        bool shown = display == values.end() || display->second == "On";
        outlines.push_back({layout.letter, left, top, right - left, bottom - top, shown});
    }
    return outlines;
}

} // namespace tune
