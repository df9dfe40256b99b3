// skyplan-compose: composes eight camera frames from image files into one
// overhead composite, exactly as the composer component does.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ComposerConfigFile.h"
#include "Console.h"
#include "ComposerParameters.h"
#include "Composition.h"
#include "PlacementFitCommand.h"

namespace {

using namespace skyplan;

constexpr int kOk = 0;
constexpr int kWriteFailed = 1;
constexpr int kBadInput = 2;

void printHelp()
{
    std::cout << "usage: skyplan-compose [--set NAME=VALUE]... A B C D E F G H OUT\n"
                 "       skyplan-compose --fit CONFIG [--reference SLOT] [--set NAME=VALUE]...\n"
                 "                       A B C D E F G H OUT\n"
                 "\n"
                 "Composes the overhead view from eight camera frames, one image file per\n"
                 "camera slot in the order A to H, and writes it to OUT (471 x 495 pixels).\n"
                 "Each frame must be 320 x 240 pixels with 3 channels of 8 bits, in any format\n"
                 "OpenCV reads. OUT is written in the format of its extension: .png is\n"
                 "lossless, .jpg is JPEG.\n"
                 "\n"
                 "  --set NAME=VALUE   sets one composer parameter; every other parameter keeps\n"
                 "                     its default. Repeatable. Parameters:\n";
    for (const ParameterSpec& p : kComposerParameters) {
        std::string line =
            std::string("                       ") + p.name + " (default " + p.defaultText + ", ";
        line += p.isSwitch ? "On or Off" : p.constraint;
        std::cout << line << ")\n";
    }
    std::cout << "  --fit CONFIG       fits the placement instead: starts from the composer\n"
                 "                     configuration file CONFIG (conf.default.NAME: VALUE\n"
                 "                     lines; --set applies on top), finds the positions and\n"
                 "                     angles that make neighbouring slots agree where they\n"
                 "                     overlap, prints one line per neighbouring pair and\n"
                 "                     writes the fitted configuration file to OUT with those\n"
                 "                     lines as comments. A pair with too little overlap or\n"
                 "                     texture is named as not fitted, and a slot without a\n"
                 "                     fitted pair keeps its values.\n"
                 "  --reference SLOT   with --fit: the slot (A to H) whose position is kept;\n"
                 "                     default A.\n"
                 "  --help             prints this text.\n"
                 "\n"
                 "Exit status: 0 when OUT was written; 2 for bad input: an unknown parameter\n"
                 "name or an integer value that does not convert (one line on standard\n"
                 "error), a value out of its range or a display switch other than \"On\" or\n"
                 "\"Off\" (\"[ERROR MESSEGE]Configuration Set Error!!\" on standard output), a\n"
                 "frame that cannot be read or has the wrong size, a configuration file that\n"
                 "cannot be read or names an unknown parameter (one line on standard error\n"
                 "naming it); 1 when OUT cannot be written. With --fit a pair that could not\n"
                 "be fitted is named in the report and does not change the status.\n";
}

int fail(int status, const std::string& message)
{
    std::cerr << "skyplan-compose: " << message << std::endl;
    return status;
}

// Loads one frame as 320 x 240 BGR bytes; "" on success, else the problem.
std::string loadFrame(const std::string& path, char slot, cv::Mat* frame)
{
    cv::Mat image;
    try {
        image = cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        image.release();
    }
    const std::string name = std::string("frame ") + slot + " '" + path + "'";
    if (image.empty())
        return name + " cannot be read as an image";
    if (image.cols != kFrameWidth || image.rows != kFrameHeight || image.channels() != 3 ||
        image.depth() != CV_8U) {
        return name + " is " + std::to_string(image.cols) + "x" + std::to_string(image.rows) +
            " with " + std::to_string(image.channels()) + " channel(s) of " +
            std::to_string(image.elemSize1() * 8) + " bits; expected 320x240, 3 channels, 8 bits";
    }
    *frame = image.isContinuous() ? image : image.clone();
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    // Problems are reported in one line of our own, without OpenCV's warnings.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    ComposerParameters parameters;
    std::vector<std::string> assignments;
    std::vector<std::string> paths;
    std::string fitConfig;
    int referenceSlot = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return kOk;
        }
        if (arg == "--set") {
            if (i + 1 >= argc)
                return fail(kBadInput, "--set needs NAME=VALUE");
            assignments.push_back(argv[++i]);
            continue;
        }
        if (arg == "--fit") {
            if (i + 1 >= argc)
                return fail(kBadInput, "--fit needs a configuration file");
            fitConfig = argv[++i];
            continue;
        }
        if (arg == "--reference") {
            const std::string slot = i + 1 < argc ? argv[++i] : "";
            if (slot.size() != 1 || slot[0] < 'A' || slot[0] > 'H')
                return fail(kBadInput, "--reference needs a slot letter A to H");
            referenceSlot = slot[0] - 'A';
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return fail(kBadInput, "unknown option '" + arg + "' (see --help)");
        paths.push_back(arg);
    }
    if (paths.size() != kSlotCount + 1) {
        return fail(kBadInput,
                    "expected 8 frame files and OUT, got " + std::to_string(paths.size()) +
                        " file names (see --help)");
    }

    // The configuration file first, then --set on top of it.
    coil::Properties otherEntries;
    if (!fitConfig.empty()) {
        std::ifstream in(fitConfig);
        std::string error;
        if (!readComposerConfig(in, fitConfig, &parameters, &otherEntries, &error))
            return fail(kBadInput, error);
    }
    for (const std::string& assignment : assignments) {
        const std::size_t eq = assignment.find('=');
        if (eq == std::string::npos)
            return fail(kBadInput, "--set needs NAME=VALUE, got '" + assignment + "'");
        std::string error;
        if (!setParameter(parameters, assignment.substr(0, eq), assignment.substr(eq + 1),
                          &error)) {
            return fail(kBadInput, error);
        }
    }

    CompositionSettings settings;
    if (!checkConfiguration(parameters, &settings)) {
        skyplan::standardConsole().error() << "Configuration Set Error!!";
        return kBadInput;
    }

    std::vector<cv::Mat> images(kSlotCount);
    Frames frames;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string problem = loadFrame(paths[slot], char('A' + slot), &images[slot]);
        if (!problem.empty())
            return fail(kBadInput, problem);
        frames[slot] = {images[slot].cols, images[slot].rows, images[slot].data,
                        images[slot].total() * 3};
    }

    if (!fitConfig.empty()) {
        FitCommand command;
        command.configPath = fitConfig;
        command.start = parameters;
        command.otherEntries = otherEntries;
        command.referenceSlot = referenceSlot;
        command.outPath = paths.back();
        return runFitCommand(command, frames);
    }

    // The straightforward composition: it is the definition, and speed does not
    // matter here.
    cv::Mat composite(kCompositeHeight, kCompositeWidth, CV_8UC3);
    std::string error;
    ReferenceComposition composition(1);
    if (!composition.compose(frames, settings, composite.data, &error))
        return fail(kBadInput, error);

    const std::string& out = paths.back();
    bool written = false;
    try {
        written = cv::imwrite(out, composite);
    } catch (const cv::Exception& e) {
        return fail(kWriteFailed, "cannot write '" + out + "': " + e.err);
    }
    if (!written)
        return fail(kWriteFailed, "cannot write '" + out + "'");
    return kOk;
}
