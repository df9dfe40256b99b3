// The placement fit as the tuning page offers it: from the component's
// current values and the camera frames of one capture record, the values the
// fit proposes (only parameters the component declares, each inside its
// declared range), and the seam figures of every neighbouring pair. The same
// measure, with nothing allowed to move, gives the seams of the values as
// they are. Plain C++ on the composition library.
#pragma once

#include "ParameterDeclaration.h"
#include "RequestGuard.h"

#include "Composition.h"

#include <string>
#include <vector>

namespace tune {

struct SeamFigure {
    std::string pair; // "A-B"
    bool fitted = false; // for a fit: the pair was fitted
    std::string problem; // why not
    int overlapPixels = 0;
    double before = -1; // mean absolute difference per channel; -1: no overlap
    double after = -1;
};

struct PlacementProposal {
    // Every adjustable parameter with its current and proposed value, in
    // binding order; changed says whether the fit moved it.
    struct Change {
        std::string name;
        std::string current;
        std::string proposed;
        bool changed = false;
    };
    std::vector<Change> changes;
    std::vector<SeamFigure> seams;
};

// Fits from the frames. "" on success; otherwise why not (the values do not
// place every slot, a value lies outside its range, a frame is missing).
std::string proposePlacement(const skyplan::Frames& frames,
                             const std::vector<ParameterControl>& controls,
                             const ParameterValues& values, PlacementProposal* proposal);

// The seams of the values as they are (before == after). "" on success.
std::string measureSeams(const skyplan::Frames& frames,
                         const std::vector<ParameterControl>& controls,
                         const ParameterValues& values, std::vector<SeamFigure>* seams);

} // namespace tune
