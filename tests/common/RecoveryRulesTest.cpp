#include "RecoveryRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using skyplan::RecoveryRules;

namespace {

// Drives the rules through the middleware's sequence for one failed cycle:
// the error action (again on every cycle in the error state while it
// declines), then the reset action if the component asked for a reset.
// Returns what happened as "R<count>" for a reset or "-" for a decline,
// followed by "A" when an activation was scheduled.
std::string failOnce(RecoveryRules& rules, int resetRequest)
{
    const unsigned count = rules.retryCount();
    if (!rules.onError(resetRequest))
        return "-";
    std::string seen = "R" + std::to_string(count);
    if (rules.onReset())
        seen += "A";
    return seen;
}

} // namespace

TEST(RecoveryRules, RequestZeroNeverResetsAndKeepsTheBudget)
{
    RecoveryRules rules;
    for (int cycle = 0; cycle < 3; ++cycle)
        EXPECT_EQ(failOnce(rules, 0), "-");
    EXPECT_EQ(rules.retryCount(), 1u);
}

TEST(RecoveryRules, PersistingFaultCountsOneToFiveThenStaysInError)
{
    RecoveryRules rules;
    std::vector<std::string> seen;
    for (int failure = 0; failure < 7; ++failure)
        seen.push_back(failOnce(rules, 1));
    EXPECT_EQ(seen, (std::vector<std::string>{"R1A", "R2A", "R3A", "R4A", "R5A", "-", "-"}));
    EXPECT_EQ(rules.retryCount(), 6u);
}

TEST(RecoveryRules, CompletedCycleRestoresTheBudget)
{
    RecoveryRules rules;
    EXPECT_EQ(failOnce(rules, 1), "R1A");
    EXPECT_EQ(failOnce(rules, 1), "R2A");
    rules.cycleCompleted();
    EXPECT_EQ(failOnce(rules, 1), "R1A");
}

TEST(RecoveryRules, OutsideResetAfterExhaustionRestoresBudgetWithoutActivation)
{
    RecoveryRules rules;
    for (int failure = 0; failure < 5; ++failure)
        failOnce(rules, 1);
    EXPECT_EQ(failOnce(rules, 1), "-");
    // The operator resets the component: no activation, but a full budget.
    EXPECT_FALSE(rules.onReset());
    EXPECT_EQ(rules.retryCount(), 1u);
    // After the operator activates it, failures recover five times again.
    EXPECT_EQ(failOnce(rules, 1), "R1A");
}

TEST(RecoveryRules, OutsideResetWithRequestZeroDoesNotActivate)
{
    RecoveryRules rules;
    EXPECT_EQ(failOnce(rules, 0), "-");
    EXPECT_FALSE(rules.onReset());
    EXPECT_EQ(rules.retryCount(), 1u);
}

TEST(RecoveryRules, RequestRaisedWhileInErrorRecoversOnTheNextCycle)
{
    RecoveryRules rules;
    EXPECT_FALSE(rules.onError(0));
    EXPECT_FALSE(rules.onError(0));
    EXPECT_TRUE(rules.onError(1));
    EXPECT_TRUE(rules.onReset());
    // The earlier decline made this reset restore the budget as well.
    EXPECT_EQ(rules.retryCount(), 1u);
}
