#include "ComposerControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using skyplan::CaptureAction;
using skyplan::ComposerControlState;

namespace {

struct Cycle {
    int composeMode, captureMode, trigger;
};

// One character per cycle: N none, S snapshot, R stream (running), P stopped,
// E error; a snapshot that consumed the trigger is "S0" instead of "S".
std::string run(const std::vector<Cycle>& cycles, ComposerControlState& state)
{
    std::string seen;
    for (const Cycle& c : cycles) {
        const auto decision = skyplan::decideCycle(state, c.composeMode, c.captureMode, c.trigger);
        if (!decision.ok) {
            seen += 'E';
            continue;
        }
        switch (decision.action) {
        case CaptureAction::None:
            seen += 'N';
            break;
        case CaptureAction::Snapshot:
            seen += 'S';
            break;
        case CaptureAction::Stream:
            seen += 'R';
            break;
        case CaptureAction::Stopped:
            seen += 'P';
            break;
        }
        if (decision.consumeTrigger)
            seen += '0';
    }
    return seen;
}

std::string run(const std::vector<Cycle>& cycles)
{
    ComposerControlState state;
    return run(cycles, state);
}

} // namespace

// Each case is a client's sequence of servant values, one per cycle. A
// consumed trigger is reflected in the next cycle's trigger value, as the
// servant then answers 0.
TEST(ComposerControl, ActionsForSequencesOfRequests)
{
    struct Case {
        const char* what;
        std::vector<Cycle> cycles;
        const char* actions;
    };
    const Case cases[] = {
        {"initial values compose nothing", {{0, 1, 0}, {0, 1, 0}}, "NN"},
        {"compose mode 0 ignores a trigger", {{0, 1, 1}, {0, 0, 1}, {0, 0, 0}}, "NNN"},
        {"stream while the trigger is 1", {{1, 1, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 0}}, "PRRP"},
        {"edge in capture mode 0 gives one snapshot",
         {{1, 0, 0}, {1, 0, 1}, {1, 0, 0}, {1, 0, 0}},
         "NS0NN"},
        {"trigger falling in capture mode 0", {{1, 0, 1}, {1, 0, 0}, {1, 0, 0}}, "S0NN"},
        {"two raises give two snapshots", {{1, 0, 1}, {1, 0, 0}, {1, 0, 1}, {1, 0, 0}}, "S0NS0N"},
        {"mode 1 to 0 with trigger held is no snapshot", {{1, 1, 1}, {1, 0, 1}, {1, 0, 1}}, "RNN"},
        {"trigger raised again in capture mode 1 streams", {{1, 0, 1}, {1, 1, 1}}, "S0R"},
        {"edge seen while compose mode 0 is lost", {{0, 0, 1}, {1, 0, 1}}, "NN"},
        {"values of 2 or more fail", {{2, 1, 0}, {1, 2, 0}, {1, 1, 2}, {-1, 1, 0}}, "EEEE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.cycles), c.actions) << c.what;
}

TEST(ComposerControl, StateKeepsTheLastSeenValuesAndFailuresLeaveItAlone)
{
    ComposerControlState state;
    EXPECT_EQ(run({{1, 0, 1}}, state), "S0");
    EXPECT_EQ(state.m_composeMode, 1);
    EXPECT_EQ(state.m_captureMode, 0);
    EXPECT_EQ(state.m_captureTrigger, 0);

    EXPECT_EQ(run({{0, 1, 1}}, state), "N");
    EXPECT_EQ(run({{1, 0, 3}}, state), "E");
    EXPECT_EQ(state.m_composeMode, 0);
    EXPECT_EQ(state.m_captureMode, 1);
    EXPECT_EQ(state.m_captureTrigger, 1);
}

TEST(ComposerControl, FreshStateAfterDeactivationTakesALeftTriggerAsNewEdge)
{
    ComposerControlState state;
    EXPECT_EQ(run({{1, 0, 1}, {1, 0, 0}}, state), "S0N");
    state = ComposerControlState(); // what onDeactivated restores
    // A client set the trigger to 1 again while the component was inactive.
    EXPECT_EQ(run({{1, 0, 1}}, state), "S0");
}
