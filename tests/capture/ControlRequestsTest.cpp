// The control state machine: what each cycle does for a sequence of requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlRequests.h"

using skyplan::CaptureAction;
using skyplan::ControlMemory;
using skyplan::ControlRequests;

namespace {

// One cycle: the servant values, and what the cycle must decide.
struct Cycle {
    ControlRequests requests; // change mode, capture mode, trigger
    CaptureAction action;
    int changeModeSent; // -1: none sent this cycle
};

struct SequenceCase {
    const char* name;
    std::vector<Cycle> cycles;
};

constexpr auto None = CaptureAction::None;
constexpr auto Stopped = CaptureAction::Stopped;
constexpr auto Snapshot = CaptureAction::Snapshot;
constexpr auto Stream = CaptureAction::Stream;

// After a snapshot cycle the component sets the trigger servant back to 0; the
// tables write that as the next cycle's trigger 0.
const SequenceCase kSequences[] = {
    {"initial state captures nothing", {{{0, 1, 0}, Stopped, -1}, {{0, 1, 0}, Stopped, -1}}},
    {"mode 1: trigger is a switch",
     {{{0, 1, 1}, Stream, -1},
      {{0, 1, 1}, Stream, -1},
      {{0, 1, 0}, Stopped, -1},
      {{0, 1, 1}, Stream, -1}}},
    {"mode 0: one snapshot per edge",
     {{{0, 0, 0}, None, -1},
      {{0, 0, 1}, Snapshot, -1},
      {{0, 0, 0}, None, -1},
      {{0, 0, 0}, None, -1},
      {{0, 0, 1}, Snapshot, -1}}},
    {"mode 1 streaming then mode 0 takes no snapshot",
     {{{0, 1, 1}, Stream, -1},
      {{0, 0, 1}, None, -1},
      {{0, 0, 0}, None, -1},
      {{0, 0, 1}, Snapshot, -1}}},
    {"change mode sent once, in mode 1",
     {{{1, 1, 0}, Stopped, 1},
      {{1, 1, 0}, Stopped, -1},
      {{2, 1, 1}, Stream, 2},
      {{0, 1, 1}, Stream, 0}}},
    {"change mode waits in mode 0 until mode 1 returns",
     {{{2, 0, 0}, None, -1},
      {{2, 0, 0}, None, -1},
      {{2, 1, 0}, Stopped, 2},
      {{2, 1, 0}, Stopped, -1}}},
    {"change mode requested and withdrawn in mode 0 is never sent",
     {{{1, 0, 0}, None, -1}, {{0, 0, 0}, None, -1}, {{0, 1, 0}, Stopped, -1}}},
};

TEST(ControlRequests, SequencesOfRequests)
{
    for (const SequenceCase& c : kSequences) {
        ControlMemory memory;
        for (std::size_t i = 0; i < c.cycles.size(); ++i) {
            const Cycle& cycle = c.cycles[i];
            std::vector<int> sent;
            CaptureAction action = CaptureAction::Stream;
            const bool ok = skyplan::readControlRequests(
                memory, cycle.requests,
                [&] {
                    sent.push_back(memory.changeMode);
                    return true;
                },
                action);
            SCOPED_TRACE(std::string(c.name) + ", cycle " + std::to_string(i));
            EXPECT_TRUE(ok);
            EXPECT_EQ(action, cycle.action);
            EXPECT_EQ(sent,
                      cycle.changeModeSent < 0 ? std::vector<int>{}
                                               : std::vector<int>{cycle.changeModeSent});
            if (action == Snapshot)
                memory.captureTrigger = 0; // as the component does after a snapshot
        }
    }
}

TEST(ControlRequests, OutOfRangeValuesFailAndChangeNothing)
{
    const ControlRequests bad[] = {{3, 1, 0},  {-1, 1, 0}, {0, 2, 0},
                                   {0, -1, 0}, {0, 1, 2},  {0, 1, -1}};
    for (const ControlRequests& requests : bad) {
        ControlMemory memory;
        memory.captureMode = 0;
        bool applied = false;
        CaptureAction action = CaptureAction::Stream;
        EXPECT_FALSE(skyplan::readControlRequests(
            memory, requests, [&] { return applied = true; }, action));
        EXPECT_EQ(action, None);
        EXPECT_FALSE(applied);
        EXPECT_EQ(memory.captureMode, 0);
    }
}

TEST(ControlRequests, FailedChangeModeIsRememberedAndNotResent)
{
    ControlMemory memory;
    int attempts = 0;
    const auto failing = [&] {
        ++attempts;
        return false;
    };
    CaptureAction action = CaptureAction::Stream;
    EXPECT_FALSE(skyplan::readControlRequests(memory, {1, 1, 1}, failing, action));
    EXPECT_EQ(action, None);
    EXPECT_EQ(memory.changeMode, 1);
    EXPECT_EQ(memory.captureTrigger, 0); // the trigger step was not reached
    EXPECT_TRUE(skyplan::readControlRequests(memory, {1, 1, 1}, failing, action));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(action, Stream);
}

} // namespace
