#include "PlacementFitCommand.h"

#include <ctime>
#include <fstream>
#include <iostream>

#include "ComposerConfigFile.h"
#include "Console.h"
#include "PlacementFit.h"

namespace skyplan {

namespace {

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

} // namespace

int runFitCommand(const FitCommand& command, const Frames& frames)
{
    CompositionSettings start;
    if (!checkConfiguration(command.start, &start)) {
        standardConsole().error() << "Configuration Set Error!!";
        return 2;
    }
    PlacementFitOptions options;
    options.referenceSlot = command.referenceSlot;
    PlacementFitResult fit;
    std::string error;
    if (!fitPlacement(frames, start, options, &fit, &error)) {
        std::cerr << "skyplan-compose: " << error << std::endl;
        return 2;
    }
    const std::string report = placementFitReport(fit);
    std::cout << report << std::flush;

    const std::string heading = "SkyplanComposer: placement fitted by skyplan-compose at " +
        utcNow() + "\nfrom '" + command.configPath + "', slot " +
        char('A' + command.referenceSlot) + " kept as the reference.\n" + report;
    ComposerParameters fitted = command.start;
    storePlacement(fit.settings, &fitted);
    const std::string text = composerConfigText(heading, fitted, command.otherEntries);
    std::ofstream out(command.outPath, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "skyplan-compose: cannot write '" << command.outPath << "'" << std::endl;
        return 1;
    }
    return 0;
}

} // namespace skyplan
