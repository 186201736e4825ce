/*
 * Runs real tools to check how child processes are started, read, cancelled and reaped. runProcess
 * does it all in one call, while ChildProcess splits it into construction, drain() for the
 * captured streams and wait() for the status. Many tests end by checking that no child is left.
 * Those that change signal handling, set an alarm or kill a parent do so in a separate child
 * process and hand back a string to compare.
 */
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/LineBuffer.h"
#include "DITKit/Support/ProcessRunner.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <future>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace DITKit;

namespace {

// Arguments appended after the script become $0, $1 and so on inside it.
ProcessRequest shell(std::string script) {
    ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", std::move(script)};
    return request;
}

/// No child of this process is left, reaped or not.
void expectNoChildren() {
    // waitpid fails with ECHILD only when there is no child at all; a running one would give 0 and
    // an unreaped one its pid. The check covers the whole process, so a run still active in
    // another thread would fail it.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace

TEST(ProcessRunner, PassesArgumentsAsTheyAreWithoutAShell) {
    ProcessRequest request;
    request.executable = "/usr/bin/printf";
    // printf repeats its format for each remaining argument, so the brackets show where every
    // argument starts and ends, including the empty one.
    request.arguments = {"[%s]", "two words", "$(echo no)", "'quoted'", "*", ""};
    request.standardOutput = ProcessOutput::capture();
    const auto result = runProcess(request);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, "[two words][$(echo no)]['quoted'][*][]");
    expectNoChildren();
}

TEST(ProcessRunner, RoutesEachStreamWhereItIsAsked) {
    TestSupport::TemporaryFolder folder;
    const std::string script = "echo out; echo err >&2; exit 3";

    auto separate = shell(script);
    separate.standardOutput = ProcessOutput::capture();
    separate.standardError = ProcessOutput::capture();
    auto result = runProcess(separate);
    EXPECT_EQ(result.status, 3);
    EXPECT_FALSE(result.endedBySignal);
    EXPECT_EQ(result.standardOutput, "out\n");
    EXPECT_EQ(result.standardError, "err\n");

    // Both streams share one pipe, so their text arrives in the order written and standardError
    // stays empty.
    auto merged = shell(script);
    merged.standardOutput = ProcessOutput::capture();
    merged.standardError = ProcessOutput::standardOutput();
    result = runProcess(merged);
    EXPECT_EQ(result.standardOutput, "out\nerr\n");
    EXPECT_EQ(result.standardError, "");

    auto toFiles = shell(script);
    toFiles.standardOutput = ProcessOutput::discard();
    toFiles.standardError = ProcessOutput::file(folder / "err.log");
    result = runProcess(toFiles);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(TestSupport::readFile(folder / "err.log"), "err\n");
    // The log file may be read and written by its owner and by nobody else.
    EXPECT_EQ(std::filesystem::status(folder / "err.log").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    expectNoChildren();
}

TEST(ProcessRunner, StandardInputIsTheNullDevice) {
    ProcessRequest request;
    request.executable = "/bin/cat";
    // cat ends at once on the null device; with an inherited terminal it would wait for input.
    request.standardOutput = ProcessOutput::capture();
    const auto result = runProcess(request);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, "");
}

TEST(ProcessRunner, StartsInTheWorkingDirectoryAsked) {
    TestSupport::TemporaryFolder folder;
    auto request = shell("pwd");
    request.standardOutput = ProcessOutput::capture();
    request.workingDirectory = folder.path();
    EXPECT_EQ(runProcess(request).standardOutput, folder.path().string() + "\n");

    request.workingDirectory = folder / "missing";
    try {
        runProcess(request);
        ADD_FAILURE() << "a missing folder started the tool";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        // A missing folder and a missing tool both give ENOENT, so the path in the error has to
        // tell which one it was.
        EXPECT_EQ(error.path(), request.workingDirectory);
    }
    expectNoChildren();
}

TEST(ProcessRunner, TheToolStartsWithNoSignalBlockedOrIgnored) {
    const auto answer = TestSupport::inChildProcess([] {
        // Ignored signals and the blocked mask survive exec, while a handler is reset to the
        // default by exec itself. SIGPIPE and SIGTERM would therefore show up in the tool's masks
        // unless they were reset before it starts.
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGINT, [](int) {});
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        ProcessRequest request;
        request.executable = "/bin/cat";
        request.arguments = {"/proc/self/status"};
        request.standardOutput = ProcessOutput::capture();
        std::string signals;
        for (const auto& line : TestSupport::linesOf(runProcess(request).standardOutput)) {
            if (line.starts_with("SigBlk") || line.starts_with("SigIgn") ||
                line.starts_with("SigCgt")) {
                signals += line + "\n";
            }
        }
        return signals;
    });
    // Each mask has one bit per signal, so sixteen zeros mean that no signal is blocked, ignored
    // or caught.
    EXPECT_EQ(answer, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n"
                      "SigCgt:\t0000000000000000\n");
}

TEST(ProcessRunner, ReadsLargeOutputOnBothPipesWithoutDeadlock) {
    // Both amounts are far larger than a pipe holds. Reading standard output to its end first
    // would hang: the shell would be stuck writing to standard error and never reach the echo.
    auto request = shell("head -c 3000000 /dev/zero; head -c 5000000 /dev/zero >&2; echo end");
    request.standardOutput = ProcessOutput::capture();
    request.standardError = ProcessOutput::capture();
    const auto result = runProcess(request);
    EXPECT_TRUE(result.succeeded());
    // The 3000000 zero bytes and the four of "end" with its newline.
    EXPECT_EQ(result.standardOutput.size(), 3000004u);
    EXPECT_EQ(result.standardError.size(), 5000000u);
}

TEST(ProcessRunner, ASignalEndingTheChildIsItsStatus) {
    auto request = shell("kill -KILL $$");
    const auto result = runProcess(request);
    EXPECT_TRUE(result.endedBySignal);
    // When a signal ended the child, status holds the signal's number instead of an exit code.
    EXPECT_EQ(result.status, SIGKILL);
    EXPECT_FALSE(result.succeeded());
    expectNoChildren();
}

TEST(ProcessRunner, CancellationSendsTermAndReapsTheChild) {
    // exec puts sleep in the shell's place, so SIGTERM hits the process that holds the pipe.
    auto request = shell("echo started; exec sleep 30");
    request.standardOutput = ProcessOutput::capture();
    int polls = 0;
    // Says yes at the third question, which at 10 ms apart leaves the shell time to print its
    // line.
    request.isCancelled = [&] {
        return ++polls >= 3;
    };
    request.pollInterval = std::chrono::milliseconds(10);
    const auto result = runProcess(request);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.endedBySignal);
    EXPECT_EQ(result.status, SIGTERM);
    EXPECT_EQ(result.standardOutput, "started\n");
    expectNoChildren();
}

TEST(ProcessRunner, CancellingWhileAGrandchildHoldsThePipeStillReturns) {
    // The shell dies on SIGTERM, but the background sleep keeps stdout open.
    auto request = shell("sleep 30 & wait");
    request.standardOutput = ProcessOutput::capture();
    request.isCancelled = [] {
        return true;
    };
    request.pollInterval = std::chrono::milliseconds(10);
    // Waiting for the end of the pipe would take the full 30 seconds. The sleep is a grandchild,
    // so it does not show in the check for children below.
    const auto result = runProcess(request);
    EXPECT_TRUE(result.cancelled);
    expectNoChildren();
}

TEST(ProcessRunner, ASignalsTextIsItsNumberAndName) {
    EXPECT_EQ(signalText(SIGKILL), "9 (Killed)");
    EXPECT_EQ(signalText(SIGTERM), "15 (Terminated)");
    EXPECT_EQ(signalText(SIGSEGV), "11 (Segmentation fault)");
    EXPECT_EQ(signalText(0), "0 (unknown signal)");
}

TEST(ProcessRunner, AMissingExecutableIsAFileSystemError) {
    ProcessRequest request;
    request.executable = "/nonexistent/tool";
    try {
        runProcess(request);
        FAIL() << "expected an error";
    } catch (const FileSystemError& error) {
        // The failed start reaches the caller as an exception, not as an exit status such as a
        // shell's 127.
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.path(), request.executable);
        EXPECT_EQ(std::string(error.what()), "No such file or directory: /nonexistent/tool");
    }
    expectNoChildren();
}

TEST(ProcessRunner, PipesOfOneRunNeverLeakIntoAnotherThreadsChild) {
    TestSupport::TemporaryFolder folder;
    const auto ready = folder / "ready";
    auto listing = shell("ls /proc/self/fd");
    listing.standardOutput = ProcessOutput::capture();
    // Whatever this test process itself inherited shows up in every listing.
    const auto baseline = runProcess(listing).standardOutput;

    // The first run holds its pipes while it sleeps; meanwhile a second run
    // from another thread lists the descriptors its own child inherited.
    auto slow = shell("touch '" + ready.string() + "'; sleep 1");
    slow.standardOutput = ProcessOutput::capture();
    slow.standardError = ProcessOutput::capture();
    auto first = std::async(std::launch::async, [&] { return runProcess(slow); });
    // The file appears only once the first child runs, so its pipes are certainly open when the
    // second run starts.
    while (!std::filesystem::exists(ready)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto second = std::async(std::launch::async, [&] { return runProcess(listing); }).get();
    // A leaked pipe end would add a descriptor number to the listing. It would also keep the first
    // run's pipe open for as long as the other child lives.
    EXPECT_EQ(second.standardOutput, baseline);
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the listing must have run while the first child was alive";
    // Ends the first run, whose child would otherwise still be found by the check below.
    EXPECT_TRUE(first.get().succeeded());
    expectNoChildren();
}

TEST(ChildProcess, ReadersGetOutputWhileTheChildStillRuns) {
    // The tool writes "two" only after it has seen that "one" reached us.
    TestSupport::TemporaryFolder folder;
    const auto seen = folder / "seen";
    // Waits up to 100 × 0.05 s = 5 s for the file named by $0, then prints "late" instead of
    // "two". Output that was handed over only at the child's end would thus fail the test without
    // hanging it.
    auto request = shell("echo one; i=0; while [ ! -e \"$0\" ] && [ $i -lt 100 ]; do sleep 0.05; "
                         "i=$((i+1)); done; if [ -e \"$0\" ]; then echo two; else echo late; fi");
    request.arguments.push_back(seen.string());
    request.standardOutput = ProcessOutput::capture();
    std::vector<std::string> lines;
    ChildProcess child(request);
    // The reader runs during drain(), and the file it writes is what lets the script go on.
    child.drain(lineReader([&](std::string_view line) {
        lines.emplace_back(line);
        TestSupport::writeFile(seen, "");
    }));
    EXPECT_TRUE(child.wait().succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    expectNoChildren();
}

TEST(ChildProcess, TheCancellationIsAskedBetweenReads) {
    auto request = shell("while :; do echo tick; sleep 0.01; done");
    request.standardOutput = ProcessOutput::capture();
    int ticks = 0;
    request.isCancelled = [&] {
        return ticks >= 3;
    };
    request.pollInterval = std::chrono::seconds(30); // only the reads may ask in time
    ChildProcess child(request);
    child.drain(lineReader([&](std::string_view) { ++ticks; }));
    const auto ended = child.wait();
    EXPECT_TRUE(ended.cancelled);
    EXPECT_TRUE(ended.endedBySignal);
    EXPECT_EQ(ended.status, SIGTERM);
    // One read may bring several lines, so the count can pass 3 before the question is asked
    // again.
    EXPECT_GE(ticks, 3);
    expectNoChildren();
}

TEST(ChildProcess, WaitAsksTheCancellationWhileAToolRunsWithoutPipes) {
    TestSupport::TemporaryFolder folder;
    // Nothing is captured here, so no read can prompt a question and wait() has to keep asking on
    // its own.
    auto request = shell("echo working >&2; exec sleep 30");
    request.standardError = ProcessOutput::file(folder / "tool.log");
    int polls = 0;
    request.isCancelled = [&] {
        return ++polls >= 3;
    };
    request.pollInterval = std::chrono::milliseconds(10);
    ChildProcess child(request);
    const auto ended = child.wait();
    EXPECT_TRUE(ended.cancelled);
    EXPECT_EQ(ended.status, SIGTERM);
    // Asking again after a yes could get another answer, so the first yes is final.
    EXPECT_EQ(polls, 3) << "no question after the answer that cancelled";
    expectNoChildren();
}

TEST(ChildProcess, WaitEndsWhenTheChildEndsNotAtTheNextQuestion) {
    // Questions an hour apart: only the child's end can end the wait in time
    // (the alarm ends the child process that waits otherwise).
    const auto answer = TestSupport::inChildProcess([] {
        ::alarm(20);
        // The child lives 0.2 seconds: one question is asked at the start, and the next would be
        // due an hour later.
        auto request = shell("sleep 0.2; exit 5");
        int questions = 0;
        request.isCancelled = [&] {
            ++questions;
            return false;
        };
        request.pollInterval = std::chrono::hours(1);
        ChildProcess child(request);
        const auto status = child.wait().status;
        return std::to_string(status) + " after " + std::to_string(questions) + " question(s)";
    });
    EXPECT_EQ(answer, "5 after 1 question(s)");
}

TEST(ChildProcess, NoChildOutlivesAKilledParent) {
    // A parent starts a tool and is killed. The test's own child process
    // adopts the orphans (as init would), so it sees how the tool ended.
    const auto answer = TestSupport::inChildProcess([] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        // Carries the tool's pid from the forked parent to this process, which has no other way to
        // learn it.
        int channel[2];
        if (::pipe(channel) != 0) {
            return std::string("no pipe");
        }
        const pid_t parent = ::fork();
        if (parent == 0) {
            ProcessRequest request;
            request.executable = "/bin/sleep";
            request.arguments = {"60"};
            ChildProcess tool(request);
            const pid_t pid = tool.pid();
            // Sent once the tool is running; the parent then pauses, so that SIGKILL ends it with
            // no chance to clean up.
            [[maybe_unused]] const auto written = ::write(channel[1], &pid, sizeof pid);
            ::pause();
            ::_exit(0);
        }
        ::close(channel[1]);
        pid_t tool = 0;
        // Blocks until the pid arrives. This side's write end is already closed, so a parent that
        // dies early gives an end of file instead of a hang.
        if (::read(channel[0], &tool, sizeof tool) != static_cast<ssize_t>(sizeof tool)) {
            return std::string("no tool started");
        }
        ::kill(parent, SIGKILL);
        ::waitpid(parent, nullptr, 0);
        int status = 0;
        // Allows 500 × 10 ms = 5 s for the tool to end, far less than its 60 s sleep, so an
        // ordinary exit cannot be mistaken for being ended with the parent.
        for (int tries = 0; tries < 500; ++tries) {
            // Works because the orphan was handed to this process as subreaper; waitpid reports on
            // a process's own children only.
            if (::waitpid(tool, &status, WNOHANG) == tool) {
                return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                           : std::string("exited");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(tool, SIGKILL);
        ::waitpid(tool, nullptr, 0);
        return std::string("the tool outlived its parent");
    });
    EXPECT_EQ(answer, "ended by signal 9");
}

TEST(ChildProcess, AStreamWithoutAReaderIsStillReadToItsEnd) {
    auto request = shell("head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2; exit 4");
    request.standardOutput = ProcessOutput::capture();
    request.standardError = ProcessOutput::capture();
    ChildProcess child(request);
    // With no reader given, both streams must still be emptied. Otherwise the child would block on
    // a full pipe and never reach its exit 4.
    child.drain();
    EXPECT_EQ(child.wait().status, 4);
}

TEST(ChildProcess, ALostExitStatusIsAnErrorNeverASuccess) {
    // A launcher that leaves SIGCHLD ignored hands that on through exec; the
    // kernel then reaps every child itself and waitpid finds none.
    struct Case {
        const char* name;
        const char* script;
        ProcessOutput output;
        // Supplies a cancellation question that always says no, so the lost status is also met
        // while wait() is polling.
        bool polled;
    };
    const std::vector<Case> cases{
        {"failing tool", "exit 3", ProcessOutput::discard(), false},
        {"succeeding tool", "exit 0", ProcessOutput::discard(), false},
        {"captured output", "echo done; exit 1", ProcessOutput::capture(), false},
        {"waited for with cancellation polls", "exit 2", ProcessOutput::discard(), true},
    };
    for (const auto& each : cases) {
        const auto answer = TestSupport::inChildProcess([&] {
            // Set in a separate process for each case, since it would break reaping for the rest
            // of the test program.
            std::signal(SIGCHLD, SIG_IGN);
            auto request = shell(each.script);
            request.standardOutput = each.output;
            if (each.polled) {
                request.isCancelled = [] {
                    return false;
                };
                request.pollInterval = std::chrono::milliseconds(5);
            }
            try {
                const auto result = runProcess(request);
                return "status " + std::to_string(result.status);
            } catch (const FileSystemError& error) {
                return std::string(error.code() == ECHILD ? "ECHILD: " : "other: ") +
                       error.path().string();
            }
        });
        // Even the tool that exits with 0 must give the error, because its status can no longer be
        // known.
        EXPECT_EQ(answer, "ECHILD: /bin/sh") << each.name;
    }
}
