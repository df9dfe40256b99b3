// The page in a real browser: Debian's chromium, headless, driven through
// its DevTools protocol by chromedriver (tune_page_check.py), against
// skyplan-tune and the real composer. Skipped, with the reason, where the
// browser or its driver is not installed or cannot start.
#include "TuneRig.h"

#include "ComposerParameters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace tunetest;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string here()
{
    char path[4096];
    return getcwd(path, sizeof(path)) ? std::string(path) + "/" : "";
}

// Why the browser test cannot run here, or "".
std::string missingBrowser()
{
    for (const char* program : {"/usr/bin/chromium", "/usr/bin/chromedriver", "/usr/bin/python3"})
        if (access(program, X_OK) != 0)
            return std::string(program) + " is not installed (scripts/setup --browser installs it)";
    CommandResult selenium = runProgram("/usr/bin/python3", {"-c", "import selenium"}, 30s);
    if (selenium.exitCode != 0)
        return "python3-selenium is not installed (scripts/setup --browser installs it)";
    return "";
}

} // namespace

TEST(TuneBrowser, PageTunesTheComposerAndSavesWhatReproducesIt)
{
    std::string missing = missingBrowser();
    if (!missing.empty())
        GTEST_SKIP() << missing;

    TempDir work("browser");
    NamingService ns;
    std::vector<std::string> frames = writeFrames(work);
    ComposerRig composer(ns, work, frames);
    const std::string saved = work.file("page-saved.conf");
    TuneProgram tune(ns, {"--save", saved});
    ASSERT_GT(tune.port(), 0);

    // Kept under the build tree (the test's working directory), to be looked at.
    const std::string screenshot = "tune-page.png";
    CommandResult page = runProgram(
        "/usr/bin/python3",
        {SKYPLAN_SOURCE_DIR "/tests/integration/tune/tune_page_check.py", tune.url(), screenshot},
        120s);
    if (page.exitCode == 77)
        GTEST_SKIP() << "the browser cannot start here: " << page.err;
    ASSERT_EQ(page.exitCode, 0) << page.describe() << "\n" << tune.process().describe();
    nlohmann::json seen = nlohmann::json::parse(page.out.substr(page.out.find('{')));

    // 21 sliders and 8 switches with the profile's ranges and choices.
    ASSERT_EQ(seen["sliders"].size(), 21u) << seen.dump();
    ASSERT_EQ(seen["switches"].size(), 8u) << seen.dump();
    for (std::size_t i = 0; i < 21; ++i) {
        const skyplan::ParameterSpec& spec = skyplan::kComposerParameters[i];
        EXPECT_EQ(seen["sliders"][i]["name"], spec.name);
        EXPECT_EQ(seen["sliders"][i]["min"], spec.min) << spec.name;
        EXPECT_EQ(seen["sliders"][i]["max"], spec.max) << spec.name;
        EXPECT_EQ(seen["sliders"][i]["step"], 1) << spec.name;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(seen["switches"][i]["name"], skyplan::kComposerParameters[21 + i].name);
        EXPECT_EQ(seen["switches"][i]["choices"], (std::vector<std::string>{"On", "Off"}));
    }

    // The slider moved the component's value, as another tool reads it.
    const std::string target = std::to_string(seen["coord_x_a"]["target"].get<int>());
    EXPECT_NE(target, "135");
    EXPECT_EQ(seen["coord_x_a"]["reported"], target);
    EXPECT_EQ(composer.confGet("Coord_X_A"), target);
    EXPECT_TRUE(seen["slot_a_changed"].get<bool>());
    EXPECT_EQ(seen["undo_after_slider"], "undo Coord_X_A") << "a slider's move is a step too";

    EXPECT_EQ(seen["out_of_range"]["status"], 422) << seen.dump();
    EXPECT_EQ(seen["out_of_range"]["text"], "Coord_X_A: 999 is outside 0<=x<=257");
    EXPECT_EQ(composer.confGet("Coord_X_A"), target);
    EXPECT_EQ(seen["state"], "ACTIVE");
    // Without --capture there is nothing to fit from, and the page says so.
    EXPECT_TRUE(seen["fit_without_capture"]["disabled"].get<bool>()) << seen.dump();
    EXPECT_NE(seen["fit_without_capture"]["why"].get<std::string>().find("--capture"),
              std::string::npos)
        << seen.dump();
    EXPECT_NE(seen["fps"].get<std::string>().find("FPS"), std::string::npos);
    char here[4096];
    std::cout << "page: " << seen["message"] << ", " << seen["fps"] << "; screenshot "
              << (getcwd(here, sizeof(here)) ? std::string(here) + "/" : "") << screenshot
              << std::endl;

    // What the page saved makes another composer give the same composite.
    std::string text = readAll(saved);
    EXPECT_NE(text.find("\nconf.default.Coord_X_A: " + target + "\n"), std::string::npos) << text;
    cv::Mat tuned = composer.dumpComposite(work.file("tuned"));
    NamingService other_ns;
    ComposerRig reproduced(other_ns, work, frames, saved);
    cv::Mat again = reproduced.dumpComposite(work.file("reproduced"));
    ASSERT_FALSE(tuned.empty());
    ASSERT_EQ(tuned.size(), again.size());
    EXPECT_EQ(countDifferentBytes(tuned, again), 0);
}

TEST(TuneBrowser, SlotPanelSelectsNudgesUndoesAndFitsFromTheCapture)
{
    std::string missing = missingBrowser();
    if (!missing.empty())
        GTEST_SKIP() << missing;

    TempDir work("browser-slots");
    NamingService ns;
    const std::string rig = writeSceneRig(work);
    ComposerRig composer(ns, work, {}, writePerturbedConfig(work));
    CaptureRig capture(ns, work, rig);
    TuneProgram tune(ns, {"--capture", "Octograb0:MultiCaptureDataOut"});

    // Kept under the build tree (the test's working directory), to be looked at.
    const std::string screenshot = "tune-slot-panel.png";
    CommandResult page =
        runProgram("/usr/bin/python3",
                   {SKYPLAN_SOURCE_DIR "/tests/integration/tune/tune_page_check.py", tune.url(),
                    screenshot, "--slots"},
                   150s);
    if (page.exitCode == 77)
        GTEST_SKIP() << "the browser cannot start here: " << page.err;
    ASSERT_EQ(page.exitCode, 0) << page.describe() << "\n" << tune.process().describe();
    nlohmann::json seen = nlohmann::json::parse(page.out.substr(page.out.find('{')));
    const nlohmann::json& loaded = seen["loaded"];
    auto loadedInt = [&](const char* name) { return std::stoi(loaded[name].get<std::string>()); };

    EXPECT_TRUE(seen["fit_enabled"].get<bool>());
    EXPECT_EQ(seen["selected"], "D") << "a click in the middle of D's outline";
    EXPECT_EQ(seen["camera"][0], 320);
    EXPECT_EQ(seen["camera"][1], 240);
    EXPECT_EQ(seen["nudged"]["Coord_X_D"], std::to_string(loadedInt("Coord_X_D") + 1));
    EXPECT_EQ(seen["nudged"]["Coord_Y_D"], std::to_string(loadedInt("Coord_Y_D") - 10));
    EXPECT_EQ(seen["nudged"]["Angle_D"], std::to_string(loadedInt("Angle_D") + 1));
    EXPECT_EQ(seen["typed_refused"], "Coord_X_D: 999 is outside 0<=x<=257 (not sent)");
    EXPECT_EQ(seen["after_refusal"], seen["nudged"]["Coord_X_D"]);
    EXPECT_EQ(seen["typed"], "190");
    EXPECT_EQ(seen["undone"], seen["nudged"]["Coord_X_D"]);
    EXPECT_EQ(seen["redone"], "190");
    EXPECT_EQ(seen["keyboard_undone"]["Angle_D"], loaded["Angle_D"]);
    EXPECT_EQ(seen["reverted"]["Coord_X_D"], loaded["Coord_X_D"]);
    EXPECT_EQ(seen["reverted"]["Coord_Y_D"], loaded["Coord_Y_D"]);

    // The fit proposed, and the component took, the true placement.
    const skyplan::ComposerParameters truth;
    for (int i = 0; i < skyplan::kIntegerParameterCount; ++i) {
        const char* name = skyplan::kComposerParameters[std::size_t(i)].name;
        EXPECT_EQ(seen["after_fit"][name], std::to_string(skyplan::integerParameter(truth, i)))
            << name << "; " << seen["proposal"].dump();
        EXPECT_EQ(composer.confGet(name), std::to_string(skyplan::integerParameter(truth, i)))
            << name;
    }
    for (const auto& seam : seen["proposal_seams"])
        EXPECT_EQ(seam[3], "fitted") << seam.dump();
    std::cout << "fit: " << seen["fit_message"] << "\nproposal: " << seen["proposal"].dump()
              << "\nseams: " << seen["proposal_seams"].dump() << "\nslot panel screenshots "
              << here() << screenshot << " and, with the fit's proposal, " << here()
              << "tune-slot-panel-fit.png" << std::endl;

    // And the composite is the true one, bit for bit.
    cv::Mat composite = composer.dumpComposite(work.file("fitted"));
    cv::Mat truthImage = trueSceneComposite();
    ASSERT_FALSE(composite.empty());
    ASSERT_EQ(composite.size(), truthImage.size());
    EXPECT_EQ(countDifferentBytes(composite, truthImage), 0);
}
