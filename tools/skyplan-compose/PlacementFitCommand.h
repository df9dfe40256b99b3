// skyplan-compose --fit: the placement fitted from eight frames, written as a
// configuration file with the report of every neighbouring pair.
#pragma once

#include <string>

#include <coil/Properties.h>

#include "ComposerParameters.h"
#include "Composition.h"

namespace skyplan {

struct FitCommand {
    std::string configPath; // where the start came from, for the heading
    ComposerParameters start; // the file's values with --set on top
    coil::Properties otherEntries; // the file's entries that are not parameters
    int referenceSlot = 0;
    std::string outPath;
};

// Fits, prints the report on standard output and writes the file. Returns
// the tool's exit status: 0 written, 1 cannot write, 2 bad input (one line on
// standard error, or the configuration check's line on standard output).
int runFitCommand(const FitCommand& command, const Frames& frames);

} // namespace skyplan
