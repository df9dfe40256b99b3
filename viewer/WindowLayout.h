#pragma once
// The fixed layout of the viewer's nine windows: eight camera windows on a
// three-by-three grid around the composed overhead view.

#include <array>
#include <optional>
#include <string>

namespace skyplan {

struct WindowSize {
    int width;
    int height;
};

// One row of the window table, in creation order.
struct WindowPlacement {
    char slot; // 'A' .. 'H' for the cameras, 'I' for the composed view
    const char* title; // UTF-8, as the X window system expects
    int x;
    int y;
};

constexpr int kCameraWindowCount = 8;
constexpr int kWindowCount = 9; // cameras A..H, then the composed view I
constexpr int kComposedWindowIndex = 8;

// Rows in creation order A, B, ..., H, I.
const std::array<WindowPlacement, kWindowCount>& windowTable();

// Size of a window for a show size 0..3; anything else (negative values
// included) selects no size.
std::optional<WindowSize> windowSizeForShowSize(int showSize);

// The desktop the whole layout needs.
constexpr WindowSize kRequiredDesktop{1366, 768};

// Largest image width and height a window accepts.
constexpr int kMaxImageSide = 640;

} // namespace skyplan
