// How well an overhead composite of the scene agrees with the scene's own
// overhead rendering, judged slot by slot over the pixels each camera
// contributes, so that one camera in the wrong place cannot hide among
// seven good ones.
#pragma once

#include <array>
#include <opencv2/core.hpp>

namespace skyplan {

constexpr unsigned char kNoSlot = 255;

// Largest per-slot mean absolute difference (0..255) a correct composite of
// the scene shows; far-field blur of the warps and JPEG noise stay well
// below it, a slot swapped, turned 10 degrees wrong or placed 12 pixels off
// goes well above it.
constexpr double kSceneAgreementBound = 22.0;

// A plain 320x240 frame of a shade that tells slot `slot` (0..7) apart in
// a composite.
cv::Mat slotShadeFrame(int slot);

// Which slot each composite pixel comes from, read from a composite of the
// eight slotShadeFrame()s: CV_8U of slot indices, kNoSlot where no camera
// reaches. Each slot's area is shrunk by `margin` pixels so the blended
// borders between slots and towards the background do not count.
cv::Mat slotOwners(const cv::Mat& shadeComposite, int margin = 3);

struct GroundAgreement {
    std::array<double, 8> meanAbsDiff{}; // per slot, mean over the three channels
    std::array<int, 8> pixels{}; // compared pixels per slot
    double coveredFraction = 0; // share of the composite compared
    int worstSlot = -1; // slot with the largest difference
    double worst = 0;
};

// Compares two 471x495 CV_8UC3 images over the areas of `owners`.
// Returns worstSlot -1 when the inputs do not fit together.
GroundAgreement compareWithGround(const cv::Mat& composite, const cv::Mat& ground,
                                  const cv::Mat& owners);

} // namespace skyplan
