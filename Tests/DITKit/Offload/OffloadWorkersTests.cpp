// The engine moves bytes with a few workers of its own, but callers see
// none of them: every report and every cancellation poll comes on the
// calling thread, and no worker outlives the run, however the run ends.
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/OffloadError.h"
#include "OffloadFixture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace DITKit;
using Phase = OffloadProgress::Phase;
using OffloadTesting::OffloadEngineTest;
using TestSupport::writeFile;

namespace {

std::size_t threadsOfThisProcess() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

/// The thread count once joined workers are gone. A join returns when the
/// kernel clears the thread's id, a moment before the thread leaves
/// /proc/self/task; on a busy machine that moment can be long. A worker that
/// is still running stays listed however long this waits.
std::size_t threadsOnceJoinedWorkersAreGone(std::size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t count = threadsOfThisProcess();
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = threadsOfThisProcess();
    }
    return count;
}

} // namespace

TEST_F(OffloadEngineTest, NoWorkerOutlivesTheRunAndCallbacksComeOnTheCallingThread) {
    struct Case {
        const char* what;
        int cancelAtPoll; // 0: never
        std::function<void(const OffloadProgress&, OffloadEngineTest&)> onReport;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {"it returns", 0, {}, "returned"},
        {"cancelled inside a copy", 3, {}, "Offload cancelled."},
        {"cancelled between read-backs", 6, {}, "Offload cancelled."},
        {"the source is gone", 0,
         // At the report before z.mov's copy starts: that of the file before it.
         [](const OffloadProgress& progress, OffloadEngineTest& t) {
             if (progress.phase == Phase::verifying && progress.currentFile == "big.mov") {
                 std::filesystem::remove(t.card() / "z.mov");
             }
         },
         "Failed reading z.mov: could not open"},
    };
    const auto caller = std::this_thread::get_id();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directory(temp.path());
        writeFile(card() / "big.mov", TestSupport::patternBytes(3 * 4096));
        writeFile(card() / "z.mov", "small");
        const auto before = threadsOfThisProcess();
        bool elsewhere = false;
        int poll = 0;
        std::string outcome = "returned";
        try {
            OffloadEngine(4096, [&] {
                elsewhere |= std::this_thread::get_id() != caller;
                return ++poll == c.cancelAtPoll;
            }).run(request({backup(1), backup(2)}), [&](const OffloadProgress& progress) {
                elsewhere |= std::this_thread::get_id() != caller;
                if (c.onReport) {
                    c.onReport(progress, *this);
                }
            });
        } catch (const OffloadError& error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_FALSE(elsewhere);
        EXPECT_EQ(threadsOnceJoinedWorkersAreGone(before), before);
    }

    // A write that fails in the middle of a copy, in a child with a file-size limit.
    writeFile(card() / "big.mov", TestSupport::patternBytes(256 * 1024));
    const auto destinations = request({backup(1), backup(2)});
    const auto answer = TestSupport::withFileSizeLimit(64 * 1024, [&] {
        const auto before = threadsOfThisProcess();
        std::string text;
        try {
            OffloadEngine(16 * 1024, [] { return false; }).run(destinations, {});
        } catch (const OffloadError& error) {
            text = error.kind() == OffloadError::Case::writeFailed ? "write failed" : error.what();
        }
        return text + (threadsOnceJoinedWorkersAreGone(before) == before ? ", no worker left"
                                                                         : ", workers left");
    });
    EXPECT_EQ(answer, "write failed, no worker left");
}
