// Input checks shared by both compositions.
#pragma once

#include <string>

#include "Composition.h"

namespace skyplan {

// "" when the frames are well formed and every displayed or not displayed slot
// image lies inside the canvas at its position; otherwise the first problem.
std::string checkInput(const Frames& frames, const CompositionSettings& settings);

// "" when every slot image lies inside the canvas at its position.
std::string checkPlacement(const CompositionSettings& settings);

} // namespace skyplan
