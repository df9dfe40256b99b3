#include "CaptureAction.h"
#include "ControlValue.h"

#include <gtest/gtest.h>

using skyplan::CaptureAction;

TEST(CaptureAction, TableAtTriggerTimesTwoPlusMode)
{
    EXPECT_EQ(skyplan::captureActionFor(0, 0), CaptureAction::None);
    EXPECT_EQ(skyplan::captureActionFor(0, 1), CaptureAction::Stopped);
    EXPECT_EQ(skyplan::captureActionFor(1, 0), CaptureAction::Snapshot);
    EXPECT_EQ(skyplan::captureActionFor(1, 1), CaptureAction::Stream);
    EXPECT_EQ(static_cast<int>(CaptureAction::Snapshot), 1);
    EXPECT_EQ(static_cast<int>(CaptureAction::Stopped), 3);
}

TEST(ControlValue, KeepsInRangeValuesAndStoresTheFallbackOtherwise)
{
    struct Case {
        int lowest, highest, fallback, before, requested, stored;
    };
    const Case cases[] = {
        {0, 1, 1, 0, 2, 1}, {0, 1, 1, 0, 7, 1},         {0, 1, 1, 0, -1, 1}, {0, 1, 1, 1, 0, 0},
        {0, 1, 0, 1, 2, 0}, {0, 1, 0, 1, -1, 0},        {0, 1, 0, 0, 1, 1},  {0, 2, 0, 2, 3, 0},
        {0, 2, 0, 0, 2, 2}, {0, 1, 0, 1, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        skyplan::ControlValue value(c.before, c.lowest, c.highest, c.fallback);
        value.set(c.requested);
        EXPECT_EQ(value.get(), c.stored) << c.requested;
    }
}
