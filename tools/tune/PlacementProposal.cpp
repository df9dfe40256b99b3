#include "PlacementProposal.h"

#include "ComposerParameters.h"
#include "PlacementFit.h"

#include <cmath>

namespace tune {

namespace {

const ParameterControl* findControl(const std::vector<ParameterControl>& controls,
                                    const std::string& name)
{
    for (const auto& control : controls)
        if (control.name == name)
            return &control;
    return nullptr;
}

// The composer's parameters from the reported values; the fit needs all of
// the 21 placement values, the switches default to their table values.
std::string placementOf(const ParameterValues& values, skyplan::ComposerParameters* parameters)
{
    for (int i = 0; i < skyplan::kIntegerParameterCount; ++i) {
        const std::string name = skyplan::kComposerParameters[std::size_t(i)].name;
        bool found = false;
        for (const auto& [key, value] : values) {
            if (key != name)
                continue;
            std::string error;
            if (!skyplan::setParameter(*parameters, name, value, &error))
                return error;
            found = true;
        }
        if (!found)
            return "the component reports no " + name + ": the fit places the composer's slots";
    }
    return "";
}

// Which values may move, and within what: the declared ranges, whole numbers
// inside them; a parameter the component does not declare as a range stays.
skyplan::PlacementFitOptions fitOptions(const std::vector<ParameterControl>& controls, bool move)
{
    skyplan::PlacementFitOptions options;
    for (int i = 0; i < skyplan::kIntegerParameterCount; ++i) {
        const skyplan::ParameterSpec& spec = skyplan::kComposerParameters[std::size_t(i)];
        const ParameterControl* control = findControl(controls, spec.name);
        const bool ranged = control && control->constraint.kind == Constraint::Kind::Range;
        options.adjustable[std::size_t(i)] = move && ranged;
        if (!ranged)
            continue;
        const Constraint& c = control->constraint;
        if (c.hasMin) {
            double low = std::ceil(c.min);
            if (!c.minInclusive && low == c.min)
                low += 1;
            options.min[std::size_t(i)] = int(std::max(low, -1e6));
        }
        if (c.hasMax) {
            double high = std::floor(c.max);
            if (!c.maxInclusive && high == c.max)
                high -= 1;
            options.max[std::size_t(i)] = int(std::min(high, 1e6));
        }
    }
    return options;
}

SeamFigure seamOf(const skyplan::PairFit& pair)
{
    SeamFigure seam;
    seam.pair = skyplan::pairName(pair);
    seam.fitted = pair.fitted;
    seam.problem = pair.problem;
    seam.overlapPixels = pair.overlapPixels;
    seam.before = pair.before;
    seam.after = pair.after;
    return seam;
}

std::string runFit(const skyplan::Frames& frames, const std::vector<ParameterControl>& controls,
                   const ParameterValues& values, bool move, skyplan::ComposerParameters* start,
                   skyplan::PlacementFitResult* fit)
{
    std::string problem = placementOf(values, start);
    if (!problem.empty())
        return problem;
    skyplan::CompositionSettings settings;
    if (!skyplan::checkConfiguration(*start, &settings))
        return "the component's placement values are outside the composer's ranges";
    std::string error;
    if (!skyplan::fitPlacement(frames, settings, fitOptions(controls, move), fit, &error))
        return error;
    return "";
}

} // namespace

std::string proposePlacement(const skyplan::Frames& frames,
                             const std::vector<ParameterControl>& controls,
                             const ParameterValues& values, PlacementProposal* proposal)
{
    skyplan::ComposerParameters start;
    skyplan::PlacementFitResult fit;
    std::string problem = runFit(frames, controls, values, true, &start, &fit);
    if (!problem.empty())
        return problem;
    skyplan::ComposerParameters fitted = start;
    skyplan::storePlacement(fit.settings, &fitted);
    const skyplan::PlacementFitOptions options = fitOptions(controls, true);
    proposal->changes.clear();
    for (int i = 0; i < skyplan::kIntegerParameterCount; ++i) {
        if (!options.adjustable[std::size_t(i)])
            continue;
        PlacementProposal::Change change;
        change.name = skyplan::kComposerParameters[std::size_t(i)].name;
        change.current = std::to_string(skyplan::integerParameter(start, i));
        change.proposed = std::to_string(skyplan::integerParameter(fitted, i));
        change.changed = change.current != change.proposed;
        proposal->changes.push_back(change);
    }
    proposal->seams.clear();
    for (const skyplan::PairFit& pair : fit.pairs)
        proposal->seams.push_back(seamOf(pair));
    return "";
}

std::string measureSeams(const skyplan::Frames& frames,
                         const std::vector<ParameterControl>& controls,
                         const ParameterValues& values, std::vector<SeamFigure>* seams)
{
    skyplan::ComposerParameters start;
    skyplan::PlacementFitResult fit;
    std::string problem = runFit(frames, controls, values, false, &start, &fit);
    if (!problem.empty())
        return problem;
    seams->clear();
    for (const skyplan::PairFit& pair : fit.pairs) {
        SeamFigure seam = seamOf(pair);
        seam.fitted = false;
        seams->push_back(seam);
    }
    return "";
}

} // namespace tune
