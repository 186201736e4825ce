/*
 * Checks that a token is current from the start of its run until the next begin() and stale from
 * then on, so that late work can be told from the run under way.
 */
#include "brenlo-app/Core/CurrentRun.h"

#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

TEST(CurrentRun, OnlyTheLatestRunsTokenIsCurrent) {
    CurrentRun run;
    const auto beforeAnyRun = run.token();
    EXPECT_TRUE(run.isCurrent(beforeAnyRun)) << "work of the state shown before any run";

    const auto first = run.begin();
    EXPECT_FALSE(run.isCurrent(beforeAnyRun));
    EXPECT_TRUE(run.isCurrent(first));
    EXPECT_EQ(run.token(), first) << "work that belongs to the run under way";
    EXPECT_TRUE(run.isCurrent(run.token()));

    const auto second = run.begin();
    EXPECT_NE(second, first);
    EXPECT_FALSE(run.isCurrent(first));
    EXPECT_TRUE(run.isCurrent(second));

    // A token stays stale however many runs follow.
    for (int later = 0; later < 3; ++later) {
        // Five runs in all, so a token that merely flipped between two values would match again.
        run.begin();
    }
    EXPECT_FALSE(run.isCurrent(first));
    EXPECT_FALSE(run.isCurrent(second));
    EXPECT_FALSE(run.isCurrent(beforeAnyRun));
}

} // namespace
} // namespace brenlo_app
