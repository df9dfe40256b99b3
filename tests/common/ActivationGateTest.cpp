#include "ActivationGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using skyplan::ActivationGate;

TEST(ActivationGate, ClosingWakesASleepingTaskAndWaitsUntilItLeaves)
{
    ActivationGate gate;
    ASSERT_TRUE(gate.enter());
    std::atomic<bool> closed{false};
    std::thread finalizer([&] {
        gate.closeAndWait();
        closed = true;
    });
    // Without the close this would sleep for the full minute.
    EXPECT_FALSE(gate.sleepUnlessClosed(60000));
    EXPECT_FALSE(closed);
    gate.leave();
    finalizer.join();
    EXPECT_TRUE(closed);
}

TEST(ActivationGate, NoTaskStartsAfterClosing)
{
    ActivationGate gate;
    gate.closeAndWait(); // nothing pending: returns at once
    EXPECT_FALSE(gate.enter());
}

TEST(ActivationGate, OpenGateLetsTheTaskRun)
{
    ActivationGate gate;
    ASSERT_TRUE(gate.enter());
    EXPECT_TRUE(gate.sleepUnlessClosed(1));
    gate.leave();
    gate.closeAndWait();
}
