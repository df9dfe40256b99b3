// What one execute cycle of the capture or composer component does.
#pragma once

#include <cstdint>

namespace skyplan {

// The numbers are those the components have always used for the actions.
enum class CaptureAction : std::int32_t {
    None = 0, // nothing
    Snapshot = 1, // do the cycle's work, save JPEG files and publish
    Stream = 2, // do the cycle's work and publish
    Stopped = 3, // nothing
};

// The action at index trigger * 2 + capture mode of {None, Stopped, Snapshot, Stream}.
// Both values must already be known to lie in 0..1.
constexpr CaptureAction captureActionFor(std::uint32_t trigger, std::uint32_t captureMode)
{
    constexpr CaptureAction table[4] = {CaptureAction::None, CaptureAction::Stopped,
                                        CaptureAction::Snapshot, CaptureAction::Stream};
    return table[(trigger * 2 + captureMode) & 3u];
}

constexpr bool capturesImages(CaptureAction action)
{
    return action == CaptureAction::Snapshot || action == CaptureAction::Stream;
}

} // namespace skyplan
