// Fitting the placement from one record: the positions and angles that make
// neighbouring slots agree where their turned images overlap on the canvas.
// The images compared are made by the composition's own warp and turn, so a
// fitted placement is what the composer shows. Plain C++ on OpenCV.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ComposerParameters.h"
#include "Composition.h"

namespace skyplan {

enum class FitSearch {
    CoarseToFine, // a blurred, sparse grid search, then whole-pixel steps at full detail
    Exhaustive // every position and angle in range at full detail; slow, for comparison
};

struct PlacementFitOptions {
    int referenceSlot = 0; // keeps its position (it has no angle of its own)
    // May the parameter at binding position i (0..20) change? Only what the
    // profile declares; the reference slot's coordinates never change.
    std::array<bool, kIntegerParameterCount> adjustable;
    // Inclusive bounds per binding position, the profile's constraints.
    std::array<int, kIntegerParameterCount> min;
    std::array<int, kIntegerParameterCount> max;
    int searchRadius = 24; // pixels around the start, each axis
    int angleRadius = 12; // degrees around the start
    // A pair is fitted only with at least this many pixels in both images'
    // overlap and both sides showing at least this much texture (standard
    // deviation of the grey level).
    int minOverlapPixels = 1500;
    double minTexture = 4.0;
    FitSearch search = FitSearch::CoarseToFine;

    PlacementFitOptions(); // everything adjustable, the composer's constraints
};

struct PairFit {
    int first = 0; // slot indices, first < second
    int second = 0;
    bool fitted = false;
    std::string problem; // why not fitted
    int overlapPixels = 0; // pixels both images cover, after the fit
    // Mean absolute difference per channel (0..255) over the overlap, at the
    // start and after the fit; -1 where there is no overlap.
    double before = -1;
    double after = -1;
};

struct PlacementFitResult {
    CompositionSettings settings; // the start with the fitted values
    std::array<bool, kSlotCount> slotFitted{}; // the reference counts as fitted
    std::vector<PairFit> pairs; // neighbouring pairs, in slot order
};

// Fits the placement. False, with the reason in *error, when the frames are
// not eight 320 x 240 frames, the start lies outside the bounds or the
// reference slot is not 0..7; result is then untouched. A pair that cannot be
// fitted is named in the result; a slot left without a fitted pair to the
// reference keeps its start values.
bool fitPlacement(const Frames& frames, const CompositionSettings& start,
                  const PlacementFitOptions& options, PlacementFitResult* result,
                  std::string* error);

// "A-B" for a pair.
std::string pairName(const PairFit& pair);

// One line per pair: "A-B fitted: overlap 20480 px, difference 31.2 -> 2.4",
// or "C-D not fitted: too little texture in slot D".
std::string placementFitReport(const PlacementFitResult& result);

} // namespace skyplan
