/*
 * Tests SyncedClipMux without a real ffmpeg: how offsets are written, how output names are
 * claimed, and what a failed clip leaves behind. run() claims a destination per clip, hands a
 * process request to the runner, reports progress and returns a tally. The runners here are
 * lambdas that read the destination from the last argument and decide by its name what happens.
 */
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Sync/SyncedClipMux.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using DITKit::ProcessRequest;
using DITKit::ProcessResult;
using DITKit::SyncGroup;

SyncGroup matched(const std::string& clip) {
    SyncGroup group{
        {fs::path("/day") / clip, 36000, 10, DITKit::FrameRate::fps25, std::nullopt, 1920, 1080},
        {}};
    group.audio.push_back({{"/day/T1.WAV", 35990, 60, 48000, {}, {}, {}, {}, {}}, 1.0, 1.0});
    return group;
}

TEST(SyncedClipMux, OffsetsInFixedNotationThatReadBack) {
    // The text is the shortest that reads back as the same double, so 0.1 + 0.2 needs all 17
    // decimals. Whole numbers keep ".0", and 1e-7 is written out instead of using an exponent.
    const std::pair<double, const char*> cases[]{
        {1.5, "1.5"},
        {12.0, "12.0"},
        {0.00001, "0.00001"},
        {0.0, "0.0"},
        {1e-7, "0.0000001"},
        {36000.04, "36000.04"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(SyncedClipMux::offsetText(seconds), text) << seconds;
    }
}

TEST(SyncedClipMux, EachDestinationIsClaimedOnce) {
    TestSupport::TemporaryFolder out;
    TestSupport::writeFile(out / "A001C003_synced.mov", "an earlier mux");
    // Claiming creates an empty file at once, so a second claim for the same clip sees the name as
    // taken and goes on to 3. The earlier mux is left untouched.
    const auto first = SyncedClipMux::claimDestination(out.path(), "/day/A001C003.mov");
    const auto second = SyncedClipMux::claimDestination(out.path(), "/day/A001C003.mov");
    EXPECT_EQ(first, out / "A001C003_synced 2.mov");
    EXPECT_EQ(second, out / "A001C003_synced 3.mov") << "a claimed name is taken at once";
    EXPECT_EQ(fs::file_size(*first), 0u);
    EXPECT_EQ(TestSupport::readFile(out / "A001C003_synced.mov"), "an earlier mux");

    // In a folder that does not exist no file can be created, so no destination is returned.
    EXPECT_FALSE(SyncedClipMux::claimDestination(out / "missing", "/day/A001C003.mov"));
}

TEST(SyncedClipMux, AFailedClipLeavesOnlyWhatFfmpegWrote) {
    TestSupport::TemporaryFolder out;
    // A: ffmpeg fails before writing; B: it cannot be started; C: it fails
    // half way; D: it succeeds.
    const auto runner = [](const ProcessRequest& request) {
        const fs::path destination = request.arguments.back();
        ProcessResult result;
        const auto name = destination.filename().string();
        if (name.starts_with("B")) {
            throw std::runtime_error("cannot start");
        }
        if (name.starts_with("C") || name.starts_with("D")) {
            TestSupport::writeFile(destination, "some frames");
        }
        result.status = name.starts_with("D") ? 0 : 1;
        return result;
    };
    std::vector<int> progress;
    const auto tally = SyncedClipMux::run(
        {matched("A.mov"), matched("B.mov"), matched("C.mov"), matched("D.mov")}, out.path(),
        "/usr/bin/ffmpeg", [&](int done) { progress.push_back(done); }, runner,
        [] { return false; });
    // One clip written out of four. Progress is reported after each clip whatever its outcome, and
    // B's exception does not stop C and D.
    EXPECT_EQ(tally, (SyncedClipMux::Tally{1, 4}));
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
    // A and B leave their claimed files empty, so those are removed. C failed as well, but its
    // file has content and is kept.
    EXPECT_FALSE(fs::exists(out / "A_synced.mov"));
    EXPECT_FALSE(fs::exists(out / "B_synced.mov"));
    EXPECT_EQ(TestSupport::readFile(out / "C_synced.mov"), "some frames");
    EXPECT_EQ(TestSupport::readFile(out / "D_synced.mov"), "some frames");

    // No folder to write into: nothing starts, each clip counts as failed.
    int started = 0;
    const auto none = SyncedClipMux::run(
        {matched("A.mov")}, out / "missing", "/usr/bin/ffmpeg", [](int) {},
        [&](const ProcessRequest&) {
            ++started;
            return ProcessResult{};
        },
        [] { return false; });
    EXPECT_EQ(none, (SyncedClipMux::Tally{0, 1}));
    EXPECT_EQ(started, 0);
}

} // namespace
} // namespace brenlo_app
