// skyplan-tune cannot be starved: with 200 idle connections, 50 clients
// that send a byte a second, and more streams than it serves, the page and
// the API still answer, and the one stream too many gets a line saying so.
// The test's bound is generous; the 200 ms target is the benchmark's.
#include "LoadClients.h"
#include "TuneRig.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace tunetest;

namespace {

// As tools/tune/StreamHub.h has it.
constexpr int kStreamCap = 32;

class TuneStarvation : public ::testing::Test {
protected:
    void SetUp() override
    {
        frames = writeFrames(work);
        composer = std::make_unique<ComposerRig>(ns, work, frames);
        tune = std::make_unique<TuneProgram>(ns);
        ASSERT_GT(tune->port(), 0);
    }
    void TearDown() override
    {
        load.reset();
        if (tune) {
            EXPECT_EQ(tune->stop(), 0) << tune->process().describe();
        }
    }

    // The page, its script and the state, each on a fresh connection.
    void expectPageAnswers(const char* under)
    {
        for (const char* path : {"/", "/tune.js", "/api/state"}) {
            const double ms = timedGet(tune->port(), path);
            EXPECT_GE(ms, 0) << path << " got no answer " << under;
            EXPECT_LT(ms, 5000) << path << " " << under;
            std::printf("%s %s: %.1f ms\n", path, under, ms);
        }
    }

    TempDir work{"tune-starve"};
    NamingService ns;
    std::vector<std::string> frames;
    std::unique_ptr<ComposerRig> composer;
    std::unique_ptr<TuneProgram> tune;
    std::unique_ptr<LoadClients> load;
};

TEST_F(TuneStarvation, ThePageAnswersUnderIdleSlowAndStreamingClients)
{
    load = std::make_unique<LoadClients>(tune->port());
    load->addIdle(200);
    std::this_thread::sleep_for(500ms);
    EXPECT_GE(load->idleOpen(), 190);
    expectPageAnswers("with 200 idle connections");

    load->addSlow(50);
    std::this_thread::sleep_for(1500ms);
    EXPECT_GE(load->slowOpen(), 45);
    expectPageAnswers("and 50 slowloris clients");

    load->addStreams(kStreamCap + 1);
    for (int i = 0; i < 100 && load->streamsWithFrames() < kStreamCap; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(load->streamsWithFrames(), kStreamCap);
    const std::vector<std::string> refusals = load->streamRefusals();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0],
              "the images are streamed to 32 viewers already; close one and "
              "reload\n");
    expectPageAnswers("and the stream cap reached");

    // Slow clients are cut off after 5 s of a request that does not come whole.
    std::this_thread::sleep_for(6s);
    expectPageAnswers("after the slow clients came back");
}

} // namespace
