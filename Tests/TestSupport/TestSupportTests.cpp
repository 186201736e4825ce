// The helpers' own promises that the other tests rely on.
#include "TestSupport/TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The child sleeps without answering, so the wait for its first byte runs out and it is killed.
TEST(TestSupport, AHungChildProcessIsKilledAndFailsTheTest) {
    TestSupport::ChildEnd end;
    EXPECT_NONFATAL_FAILURE(end = TestSupport::runInChildProcess(
                                [] {
                                    ::pause();
                                    // Reached only if a handled signal ends the pause; the empty
                                    // answer below shows it was not.
                                    return std::string("woken");
                                },
                                std::chrono::seconds(1)),
                            "the child process hung: killed after 1 s");
    // The status must come from the kill, not an exit.
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL) << end.status;
    EXPECT_EQ(end.answer, "");
}
