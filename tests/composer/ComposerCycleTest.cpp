#include "ComposerCycle.h"
#include "RecoveryRules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using skyplan::CaptureAction;
using skyplan::CycleResult;

namespace {

enum class Input { Complete, EmptySlotD, SevenImages };

RTC::MultiCameraImages makeRecord(Input input)
{
    RTC::MultiCameraImages record;
    record.images.length(input == Input::SevenImages ? 7 : 8);
    for (CORBA::ULong slot = 0; slot < record.images.length(); ++slot) {
        record.images[slot].width = 320;
        record.images[slot].height = 240;
    }
    if (input == Input::EmptySlotD)
        record.images[3].height = 0;
    return record;
}

// Steps that record which of them ran and answer as the case says.
struct FakeSteps {
    bool newRecord = true;
    Input input = Input::Complete;
    bool configurationOk = true;
    bool composeOk = true;
    bool saveOk = true;

    std::string trace;
    std::vector<std::string> lines;
    RTC::MultiCameraImages record;

    CycleResult run(CaptureAction action)
    {
        skyplan::ComposerCycleSteps steps;
        steps.hasNewRecord = [this] { return newRecord; };
        steps.readRecord = [this](bool newest) -> const RTC::MultiCameraImages& {
            trace += newest ? "read newest " : "read ";
            record = makeRecord(input);
            return record;
        };
        steps.checkConfiguration = [this] {
            trace += "config ";
            return configurationOk;
        };
        steps.compose = [this] {
            trace += "compose ";
            return composeOk;
        };
        steps.saveSnapshot = [this] {
            trace += "save ";
            return saveOk;
        };
        steps.publish = [this] { trace += "publish "; };
        std::ostringstream out;
        skyplan::Console console(out);
        const CycleResult result = skyplan::runComposerCycle(action, steps, console);
        std::istringstream written(out.str());
        for (std::string line; std::getline(written, line);)
            lines.push_back(line);
        return result;
    }
};

} // namespace

TEST(ComposerCycle, StepsAndResultsForEachOutcome)
{
    struct Case {
        const char* what;
        CaptureAction action;
        FakeSteps steps;
        CycleResult result;
        const char* trace;
        const char* line; // "" for none
    };
    FakeSteps noRecord;
    noRecord.newRecord = false;
    FakeSteps emptyD;
    emptyD.input = Input::EmptySlotD;
    FakeSteps seven;
    seven.input = Input::SevenImages;
    FakeSteps badConfig;
    badConfig.configurationOk = false;
    FakeSteps badFrames;
    badFrames.composeOk = false;
    FakeSteps noFile;
    noFile.saveOk = false;

    std::vector<Case> cases = {
        {"none", CaptureAction::None, {}, CycleResult::Completed, "", ""},
        {"stopped", CaptureAction::Stopped, {}, CycleResult::Completed, "", ""},
        {"stream without a record", CaptureAction::Stream, noRecord, CycleResult::Completed, "",
         ""},
        {"stream",
         CaptureAction::Stream,
         {},
         CycleResult::Completed,
         "read config compose publish ",
         ""},
        {"snapshot",
         CaptureAction::Snapshot,
         {},
         CycleResult::Completed,
         "read newest config compose save publish ",
         ""},
        {"empty slot", CaptureAction::Snapshot, emptyD, CycleResult::Skipped, "read newest ",
         "[MESSEGE]No Input Image Data!! = [3]. [320]. [0]"},
        {"seven images", CaptureAction::Stream, seven, CycleResult::Failed, "read ",
         "[ERROR MESSEGE]Input Image Count Error!! = [7]"},
        {"configuration", CaptureAction::Stream, badConfig, CycleResult::Failed, "read config ",
         ""},
        {"composition", CaptureAction::Snapshot, badFrames, CycleResult::Failed,
         "read newest config compose ", ""},
        {"file", CaptureAction::Snapshot, noFile, CycleResult::Failed,
         "read newest config compose save ", ""},
        {"no file when streaming", CaptureAction::Stream, noFile, CycleResult::Completed,
         "read config compose publish ", ""},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.steps.run(c.action), c.result) << c.what;
        EXPECT_EQ(c.steps.trace, c.trace) << c.what;
        const std::vector<std::string> lines =
            *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
        EXPECT_EQ(c.steps.lines, lines) << c.what;
    }
}

// The component restores the budget only for a completed cycle; a skipped
// record leaves it as it is.
TEST(ComposerCycle, OnlyCompletedCyclesRestoreTheRecoveryBudget)
{
    struct Case {
        const char* what;
        std::vector<Input> records; // every cycle streams one new record
        std::vector<bool> configurationOk;
        std::vector<unsigned> recoveryCounts;
    };
    const Case cases[] = {
        {"failure, skipped record, failure",
         {Input::Complete, Input::EmptySlotD, Input::Complete},
         {false, false, false},
         {1, 2}},
        {"failure, completed cycle, failure",
         {Input::Complete, Input::Complete, Input::Complete},
         {false, true, false},
         {1, 1}},
    };
    for (const Case& c : cases) {
        skyplan::RecoveryRules rules;
        std::vector<unsigned> counts;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            FakeSteps steps;
            steps.input = c.records[i];
            steps.configurationOk = c.configurationOk[i];
            switch (steps.run(CaptureAction::Stream)) {
            case CycleResult::Completed:
                rules.cycleCompleted();
                break;
            case CycleResult::Skipped:
                break;
            case CycleResult::Failed:
                counts.push_back(rules.retryCount());
                ASSERT_TRUE(rules.onError(1));
                ASSERT_TRUE(rules.onReset());
                break;
            }
        }
        EXPECT_EQ(counts, c.recoveryCounts) << c.what;
    }
}
