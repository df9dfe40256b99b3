#include "ComposerParameters.h"
#include "CompositionInput.h"
#include "GroundPlaneGeometry.h"

namespace skyplan {

CompositionSettings defaultCompositionSettings()
{
    CompositionSettings settings;
    checkConfiguration(ComposerParameters{}, &settings);
    return settings;
}

std::string checkFrames(const Frames& frames)
{
    constexpr std::size_t expected = std::size_t(kFrameWidth) * kFrameHeight * 3;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const FrameRef& f = frames[slot];
        const bool sizeOk = f.width == kFrameWidth && f.height == kFrameHeight;
        const bool lengthOk = f.length == expected && f.pixels != nullptr;
        if (sizeOk && lengthOk)
            continue;
        std::string message = "slot ";
        message += char('A' + slot);
        message += ": frame is " + std::to_string(f.width) + "x" + std::to_string(f.height) +
            " with " + std::to_string(f.pixels ? f.length : 0) + " pixel bytes; expected " +
            std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight) + " with " +
            std::to_string(expected);
        return message;
    }
    return "";
}

// Settings outside the checked ranges would place slots off the canvas.
std::string checkPlacement(const CompositionSettings& settings)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const SlotLayout& layout = kSlotLayouts[slot];
        if (settings.x[slot] < 0 || settings.y[slot] < 0 ||
            settings.x[slot] + layout.width > kCanvasWidth ||
            settings.y[slot] + layout.height > kCanvasHeight) {
            return std::string("slot ") + layout.letter + ": position (" +
                std::to_string(settings.x[slot]) + ", " + std::to_string(settings.y[slot]) +
                ") puts its image outside the canvas";
        }
    }
    return "";
}

std::string checkInput(const Frames& frames, const CompositionSettings& settings)
{
    const std::string problem = checkFrames(frames);
    return problem.empty() ? checkPlacement(settings) : problem;
}

} // namespace skyplan
