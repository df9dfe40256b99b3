#include "WindowLayout.h"

namespace skyplan {

const std::array<WindowPlacement, kWindowCount>& windowTable()
{
    // Titles read 画像A..画像H (image A..H) and 俯瞰合成画像 (overhead composite
    // image); the source is UTF-8, so are the strings.
    static const std::array<WindowPlacement, kWindowCount> table{{
        {'A', "画像A", 660, 50},
        {'B', "画像B", 920, 50},
        {'C', "画像C", 920, 250},
        {'D', "画像D", 920, 450},
        {'E', "画像E", 660, 450},
        {'F', "画像F", 400, 450},
        {'G', "画像G", 400, 250},
        {'H', "画像H", 400, 50},
        {'I', "俯瞰合成画像", 620, 220},
    }};
    return table;
}

std::optional<WindowSize> windowSizeForShowSize(int showSize)
{
    static const WindowSize sizes[] = {{160, 120}, {180, 135}, {240, 180}, {320, 240}};
    // Tested as unsigned: a negative show size counts as too large.
    const unsigned index = static_cast<unsigned>(showSize);
    if (index >= sizeof sizes / sizeof sizes[0])
        return std::nullopt;
    return sizes[index];
}

} // namespace skyplan
