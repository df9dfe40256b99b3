// skyplan-tune against the real composer: what it refuses, how fast a change
// shows in the stream, recovery from a fault another tool made, and a saved
// file that makes another composer produce the same composite.
#include "TuneRig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace tunetest;

namespace {

class TuneProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frames = writeFrames(work);
        composer = std::make_unique<ComposerRig>(ns, work, frames);
        tune = std::make_unique<TuneProgram>(
            ns, std::vector<std::string>{"--save", work.file("tuned.conf")});
        ASSERT_GT(tune->port(), 0);
    }

    void TearDown() override
    {
        if (tune) {
            EXPECT_EQ(tune->stop(), 0) << tune->process().describe();
        }
        tune.reset();
        composer.reset();
    }

    std::string stateField(const std::string& field)
    {
        std::string body = tune->get("/api/state").body;
        std::string key = "\"" + field + "\":\"";
        std::size_t at = body.find(key);
        if (at == std::string::npos)
            return "";
        at += key.size();
        return body.substr(at, body.find('"', at) - at);
    }

    // Composites the tool has received since it started.
    std::uint64_t framesReceived()
    {
        nlohmann::json state = nlohmann::json::parse(tune->get("/api/state").body);
        return state["stream"]["frames"].get<std::uint64_t>();
    }

    bool waitForMoreFrames(std::uint64_t than)
    {
        for (int attempt = 0; attempt < 300; ++attempt) {
            if (framesReceived() > than)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    bool waitForState(const std::string& wanted)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (stateField("state") == wanted)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    TempDir work{"tune"};
    NamingService ns;
    std::vector<std::string> frames;
    std::unique_ptr<ComposerRig> composer;
    std::unique_ptr<TuneProgram> tune;
};

} // namespace

TEST_F(TuneProgramTest, RefusedRequestsChangeNothing)
{
    const std::string page = "http://127.0.0.1:" + std::to_string(tune->port());
    const std::string big(20000, ' ');
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string type;
        int status;
        const char* message_part;
    } cases[] = {
        {"no Origin, no token", "{\"Coord_X_A\": 140}", {}, "application/json", 403, "Origin"},
        {"another site",
         "{\"Coord_X_A\": 140}",
         {{"Origin", "http://evil.example"}},
         "application/json",
         403,
         "not accepted"},
        {"rebound name",
         "{\"Coord_X_A\": 140}",
         {{"Host", "evil.example:" + std::to_string(tune->port())},
          {"Origin", "http://evil.example"}},
         "application/json",
         403,
         "not a name this server listens on"},
        {"a form",
         "Coord_X_A=140",
         {{"Origin", page}},
         "application/x-www-form-urlencoded",
         415,
         "application/json"},
        {"bad JSON",
         "{\"Coord_X_A\": 140",
         {{"Origin", page}},
         "application/json",
         400,
         "bad JSON"},
        {"unknown parameter",
         "{\"Coord_X_A\": 140, \"Coord_X_Z\": 1}",
         {{"Origin", page}},
         "application/json",
         400,
         "unknown parameter Coord_X_Z"},
        {"out of range",
         "{\"Coord_X_A\": 258}",
         {{"Origin", page}},
         "application/json",
         422,
         "Coord_X_A: 258 is outside 0<=x<=257"},
        {"oversized",
         "{\"Coord_X_A\": 140" + big + "}",
         {{"Origin", page}},
         "application/json",
         413,
         "larger than"},
    };
    for (const auto& c : cases) {
        HttpAnswer answer = tune->post("/api/set", c.body, c.headers, c.type);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_NE(answer.body.find(c.message_part), std::string::npos)
            << c.what << ": " << answer.body;
        EXPECT_EQ(std::count(answer.body.begin(), answer.body.end(), '\n'), 1)
            << c.what << ": " << answer.body;
    }
    EXPECT_EQ(composer->confGet("Coord_X_A"), "135");
    EXPECT_EQ(tune->get("/api/state").status, 200);

    // The token lets a client without the page's Origin through.
    HttpAnswer with_token =
        tune->post("/api/set", "{\"Coord_X_A\": 141}", {{"X-Tune-Token", tune->token()}});
    EXPECT_EQ(with_token.status, 200) << with_token.body;
    EXPECT_EQ(composer->confGet("Coord_X_A"), "141");
}

TEST_F(TuneProgramTest, SliderMovesShowInTheStreamLatencyMeasured)
{
    StreamReader stream(tune->port());
    StreamReader::Frame frame;
    ASSERT_TRUE(stream.waitFor(
        0, 10s, [](const cv::Mat&) { return true; }, frame))
        << tune->process().describe();
    EXPECT_EQ(frame.image.cols, 471);
    EXPECT_EQ(frame.image.rows, 495);

    std::vector<double> latencies;
    for (int move = 0; move < 20; ++move) {
        // Let the previous change settle, then note what slot A shows.
        std::this_thread::sleep_for(100ms);
        StreamReader::Frame before = stream.latest();
        std::size_t seen = stream.count();
        const int x = move % 2 == 0 ? 145 : 135;
        auto requested = std::chrono::steady_clock::now();
        HttpAnswer answer =
            tune->postAsPage("/api/set", "{\"Coord_X_A\": " + std::to_string(x) + "}");
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_NE(answer.body.find("\"Coord_X_A\":\"" + std::to_string(x) + "\""),
                  std::string::npos)
            << answer.body;
        StreamReader::Frame changed;
        ASSERT_TRUE(stream.waitFor(
            seen, 5s,
            [&](const cv::Mat& image) {
                return meanDifference(image, before.image, kSlotAArea) > 4;
            },
            changed))
            << "move " << move << " to " << x << " never showed";
        latencies.push_back(
            std::chrono::duration<double, std::milli>(changed.arrived - requested).count());
    }
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    double median = (sorted[9] + sorted[10]) / 2;
    std::printf(
        "slider-to-composite latency over %zu moves: median %.1f ms, max %.1f ms (target 200 ms)\n",
        sorted.size(), median, sorted.back());
    RecordProperty("latency_median_ms", std::to_string(median));
    RecordProperty("latency_max_ms", std::to_string(sorted.back()));
}

TEST_F(TuneProgramTest, FaultFromAnotherToolIsNamedAndRecovered)
{
    ASSERT_TRUE(waitForState("ACTIVE"));
    // Another tool sets a value the page would have refused.
    composer->rtctl({"conf", "SkyplanComposer0", "set", "--force", "Coord_X_A", "300"});
    ASSERT_TRUE(waitForState("ERROR")) << composer->composer().describe();
    std::this_thread::sleep_for(200ms);
    const std::uint64_t frames_in_error = framesReceived();
    std::string state = tune->get("/api/state").body;
    EXPECT_NE(state.find("Coord_X_A: 300 is outside 0<=x<=257"), std::string::npos) << state;

    // Reset and activate refuse nothing else; corrected, the component comes back.
    HttpAnswer corrected = tune->postAsPage("/api/set", "{\"Coord_X_A\": 135}");
    EXPECT_EQ(corrected.status, 200) << corrected.body;
    HttpAnswer reset = tune->postAsPage("/api/reset");
    EXPECT_EQ(reset.status, 200) << reset.body;
    HttpAnswer activate = tune->postAsPage("/api/activate");
    EXPECT_EQ(activate.status, 200) << activate.body;
    ASSERT_TRUE(waitForState("ACTIVE"));
    EXPECT_EQ(tune->get("/api/state").body.find("is outside"), std::string::npos);

    EXPECT_TRUE(waitForMoreFrames(frames_in_error)) << "no composites after recovery";

    // Activating an active component is refused with the reason.
    HttpAnswer again = tune->postAsPage("/api/activate");
    EXPECT_EQ(again.status, 409) << again.body;
    EXPECT_NE(again.body.find("PRECONDITION_NOT_MET"), std::string::npos) << again.body;
}

TEST_F(TuneProgramTest, SavedFileReproducesTheCompositeBitForBit)
{
    ASSERT_EQ(tune->postAsPage("/api/set",
                               "{\"Coord_X_A\": 150, \"Angle_B\": -30, \"Display_C\": \"Off\"}")
                  .status,
              200);
    HttpAnswer saved = tune->postAsPage("/api/save");
    ASSERT_EQ(saved.status, 200) << saved.body;
    std::ifstream file(work.file("tuned.conf"));
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().rfind("# SkyplanComposer0: configuration saved by skyplan-tune at ", 0),
              0u)
        << text.str();
    EXPECT_NE(text.str().find("\nconf.default.Coord_X_A: 150\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nconf.default.Display_C: Off\n"), std::string::npos) << text.str();

    cv::Mat tuned = composer->dumpComposite(work.file("tuned-dump"));
    ASSERT_FALSE(tuned.empty());

    NamingService other_ns;
    ComposerRig reproduced(other_ns, work, frames, work.file("tuned.conf"));
    EXPECT_EQ(reproduced.confGet("Coord_X_A"), "150");
    cv::Mat again = reproduced.dumpComposite(work.file("reproduced-dump"));
    ASSERT_FALSE(again.empty());
    ASSERT_EQ(tuned.size(), again.size());
    EXPECT_EQ(countDifferentBytes(tuned, again), 0) << "the saved file gave another composite";

    // And not trivially: the defaults give another one.
    NamingService default_ns;
    ComposerRig defaults(default_ns, work, frames);
    cv::Mat plain = defaults.dumpComposite(work.file("default-dump"));
    EXPECT_GT(meanDifference(plain, tuned, kSlotAArea), 4);
}

TEST_F(TuneProgramTest, WithoutSaveFileTheConfigurationIsADownload)
{
    TuneProgram download(ns);
    HttpAnswer answer = download.postAsPage("/api/save");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body.rfind("# SkyplanComposer0: configuration saved by skyplan-tune at ", 0),
              0u)
        << answer.body;
    EXPECT_NE(answer.body.find("\nconf.default.Coord_X_A: 135\n"), std::string::npos)
        << answer.body;
}

TEST(TuneOtherComponents, ViewerGetsItsRadiosAloneAndTheActivationNote)
{
    TempDir work("viewer");
    NamingService ns;
    ProcessOptions options;
    options.logName = "viewer";
    options.workDir = work.path();
    // The viewer opens windows only when activated: no display is needed here.
    Process viewer(binPath("SkyplanImageViewerComp"),
                   {"-f", SKYPLAN_SOURCE_DIR "/conf/rtc.conf", "-o",
                    "corba.nameservers:" + ns.address(), "-o", "logger.enable:YES"},
                   options);
    ASSERT_TRUE(viewer.waitForOutput("[rtm] SkyplanImageViewer0 bound as", 20s))
        << viewer.describe();
    TuneProgram tune(ns, {"--component", "SkyplanImageViewer0"});
    ASSERT_GT(tune.port(), 0);
    EXPECT_NE(tune.process().stdoutText().find("the page shows the controls alone"),
              std::string::npos);

    nlohmann::json state = nlohmann::json::parse(tune.get("/api/state").body);
    EXPECT_TRUE(state["appliesAtActivation"].get<bool>());
    EXPECT_TRUE(state["stream"].is_null());
    EXPECT_TRUE(state["outlines"].empty());
    ASSERT_EQ(state["parameters"].size(), 18u);
    for (const auto& parameter : state["parameters"])
        EXPECT_EQ(parameter["widget"], "radio") << parameter.dump();
    EXPECT_EQ(tune.get("/stream.mjpg").status, 404);

    HttpAnswer changed = tune.postAsPage("/api/set", "{\"A_showsize\": \"3\"}");
    EXPECT_EQ(changed.status, 200) << changed.body;
    CommandResult value =
        runRtctl(ns.address(), {"conf", "SkyplanImageViewer0", "get", "A_showsize"});
    EXPECT_EQ(value.out, "3\n") << value.describe();
    HttpAnswer refused = tune.postAsPage("/api/set", "{\"A_showsize\": 4}");
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body, "A_showsize: \"4\" is not one of (0,1,2,3)\n");

    viewer.signal(SIGTERM);
    EXPECT_TRUE(viewer.waitExit(10s)) << viewer.describe();
}

TEST_F(TuneProgramTest, OwnConnectionMadeAgainAfterARestartAndEndedWithTheTool)
{
    auto connected = [&] {
        return composer->rtctl({"cat", "SkyplanComposer0"}).out.find("skyplan-tune") !=
            std::string::npos;
    };
    EXPECT_TRUE(connected());

    // The composer goes and comes back: the page's stream resumes by itself.
    composer.reset();
    const std::uint64_t frames_before = framesReceived();
    composer = std::make_unique<ComposerRig>(ns, work, frames);
    EXPECT_TRUE(waitForMoreFrames(frames_before)) << tune->process().describe();
    EXPECT_EQ(stateField("state"), "ACTIVE");
    EXPECT_TRUE(connected()) << composer->rtctl({"cat", "SkyplanComposer0"}).out
                             << tune->process().describe();

    EXPECT_EQ(tune->stop(), 0) << tune->process().describe();
    EXPECT_FALSE(connected()) << "skyplan-tune left its connection behind";
}

TEST_F(TuneProgramTest, SecondTunerOnTheSamePortIsRefused)
{
    const std::string address = "127.0.0.1:" + std::to_string(tune->port());
    CommandResult second =
        runProgram(binPath("skyplan-tune"), {"--ns", ns.address(), "--listen", address}, 30s);
    EXPECT_EQ(second.exitCode, 1) << second.describe();
    EXPECT_EQ(second.err,
              "skyplan-tune: cannot listen on " + address + ": Address already in use\n")
        << second.describe();
    EXPECT_EQ(second.out.find("skyplan-tune: open"), std::string::npos) << second.describe();

    // Every request still reaches the first tuner alone.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tune->get("/api/state").status, 200);
}
