// SskControl over scripted rigs: result mapping, retries, range checks.
#include <gtest/gtest.h>

#include <sstream>

#include "RigFixture.h"
#include "camerasdk/SskControl.h"

using skyplan::SdkCall;
using skyplan::SimulatedRig;
using skyplan::SskControl;

namespace {

const char* kTwoCameras = "camera NM33-000001\ncamera NM33-000002\n";

struct Harness {
    explicit Harness(const std::string& rigText)
        : rig(rigFromText(rigText))
        , ssk(rig, console, [this] { ++pauses; })
    { }
    SimulatedRig rig;
    std::ostringstream console;
    int pauses = 0;
    SskControl ssk;

    std::vector<SdkCall> callsOf(const std::string& operation) const
    {
        std::vector<SdkCall> result;
        for (const SdkCall& call : rig.calls())
            if (call.operation == operation)
                result.push_back(call);
        return result;
    }
};

struct OpenCase {
    const char* script;
    int expected;
};

TEST(SskControlOpen, MapsTheSdkResult)
{
    const OpenCase cases[] = {
        {"open 0", 0}, {"open 1", 2}, {"open 2", 3}, {"open -1", 3}, {"open 7", 3}};
    for (const OpenCase& c : cases) {
        Harness h(std::string(kTwoCameras) + c.script + "\n");
        EXPECT_EQ(h.ssk.open(), c.expected) << c.script;
        EXPECT_EQ(h.callsOf("open").size(), 1u) << c.script;
        EXPECT_EQ(h.console.str(), "") << c.script;
    }
}

struct CountCase {
    const char* rig;
    int expected;
    int retryLines;
};

TEST(SskControlCameraNumber, RetriesZeroAndClampsLargeCounts)
{
    const CountCase cases[] = {
        {"", 0, 6}, // no camera: count 0 six times
        {"count 0\n", 0, 6},
        {"count 0 0 3\n", 3, 2}, // third attempt answers
        {"count 0 0 0 0 0 5\n", 5, 5}, // the last attempt answers
        {"camera a\n", 1, 0}, // default: the declared cameras
        {"count 8\n", 8, 0},
        {"count 9\n", 9, 0}, // nine cameras
        {"count 12\n", 9, 0},
        {"count -2\n", -2, 0}, // negative passes unchanged
    };
    for (const CountCase& c : cases) {
        Harness h(c.rig);
        EXPECT_EQ(h.ssk.getCameraNumber(), c.expected) << c.rig;
        EXPECT_EQ(countLines(h.console.str(), "[debug]SSK Error nm30_get_number() = ["),
                  c.retryLines)
            << c.rig;
        EXPECT_EQ(h.pauses, c.retryLines) << c.rig;
        const std::size_t attempts = c.retryLines == 6 ? 6 : c.retryLines + 1;
        EXPECT_EQ(h.callsOf("nm30_get_number").size(), attempts) << c.rig;
    }
}

TEST(SskControlCameraNumber, RetryLinesAreNumberedZeroToFive)
{
    Harness h("count 0\n");
    h.ssk.getCameraNumber();
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += "[debug]SSK Error nm30_get_number() = [" + std::to_string(i) + "]RetryCnt\n";
    EXPECT_EQ(h.console.str(), expected);
}

struct IdCase {
    const char* faults;
    int camera;
    const char* expected;
    int retryLines;
    std::size_t sdkCalls;
};

TEST(SskControlCameraId, RetriesNullAndRefusesOutOfRangeNumbers)
{
    const IdCase cases[] = {
        {"", 2, "NM33-000002", 0, 1},
        {"id-null 2 0-5\n", 2, nullptr, 6, 6}, // null six times: none
        {"id-null 2 all\n", 2, nullptr, 6, 6},
        {"id-null 2 0-2\n", 2, "NM33-000002", 3, 4}, // fourth attempt answers
        {"id-null 1 0-5\n", 2, "NM33-000002", 0, 1}, // another camera's fault
        {"", 3, nullptr, 6, 6}, // not connected: the SDK answers null
        {"", 0, nullptr, 0, 0}, // out of range: no SDK call
        {"", 9, nullptr, 0, 0},
        {"", -1, nullptr, 0, 0},
    };
    for (const IdCase& c : cases) {
        Harness h(std::string(kTwoCameras) + c.faults);
        const auto id = h.ssk.getCameraId(c.camera);
        SCOPED_TRACE(std::string(c.faults) + " camera " + std::to_string(c.camera));
        if (c.expected)
            EXPECT_EQ(id, std::optional<std::string>(c.expected));
        else
            EXPECT_FALSE(id.has_value());
        EXPECT_EQ(countLines(h.console.str(), "[debug]SSK Error nm30_get_id() = ["), c.retryLines);
        EXPECT_EQ(h.callsOf("nm30_get_id").size(), c.sdkCalls);
    }
}

TEST(SskControlCameraId, AttemptsCountAcrossQueries)
{
    // Attempts 0-5 fail, so the first query gives none and the second answers at once.
    Harness h(std::string(kTwoCameras) + "id-null 1 0-5\n");
    EXPECT_FALSE(h.ssk.getCameraId(1).has_value());
    EXPECT_EQ(h.ssk.getCameraId(1), std::optional<std::string>("NM33-000001"));
}

struct PanoramaCase {
    const char* faults;
    int camera;
    int mode;
    int expected;
    int retryLines;
    std::size_t sdkCalls;
};

TEST(SskControlPanorama, RetriesFailuresAndChecksArguments)
{
    const PanoramaCase cases[] = {
        {"", 1, 11, 0, 0, 1},
        {"panorama-fail 1 all\n", 1, 11, 1, 6, 6},
        {"panorama-fail 1 0-1 3\n", 1, 0, 0, 2, 3},
        {"", 0, 0, 1, 0, 0}, // camera number out of range
        {"", 9, 0, 1, 0, 0},
        {"", 1, 7, 1, 0, 0}, // mode not accepted
        {"", 1, 10, 1, 0, 0},
        {"", 1, 12, 1, 0, 0},
        {"", 1, -1, 1, 0, 0},
        {"", 2, 9, 0, 0, 1},
    };
    for (const PanoramaCase& c : cases) {
        Harness h(std::string(kTwoCameras) + c.faults);
        SCOPED_TRACE(std::string(c.faults) + " camera " + std::to_string(c.camera) + " mode " +
                     std::to_string(c.mode));
        EXPECT_EQ(h.ssk.setPanoramaMode(c.camera, c.mode), c.expected);
        EXPECT_EQ(countLines(h.console.str(), "[debug]SSK Error nm30_set_panorama_mode() = ["),
                  c.retryLines);
        EXPECT_EQ(h.callsOf("nm30_set_panorama_mode").size(), c.sdkCalls);
    }
}

TEST(SskControlPanorama, EveryAcceptedModeReachesTheSdk)
{
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 9, 11}) {
        Harness h(kTwoCameras);
        EXPECT_EQ(h.ssk.setPanoramaMode(2, mode), 0) << mode;
        ASSERT_EQ(h.callsOf("nm30_set_panorama_mode").size(), 1u);
        EXPECT_EQ(h.callsOf("nm30_set_panorama_mode")[0].mode, mode);
    }
}

TEST(SskControlChangeMode, SendsPanoramaZeroOrEleven)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 11}, {2, 11}, {3, 0}, {-1, 0}};
    for (const auto& [changeMode, panorama] : cases) {
        Harness h(kTwoCameras);
        EXPECT_EQ(h.ssk.setChangeMode(1, changeMode), 0);
        const auto calls = h.callsOf("nm30_set_panorama_mode");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].camera, 1);
        EXPECT_EQ(calls[0].mode, panorama) << "change mode " << changeMode;
    }
}

} // namespace
