/*
 * Checks the mux below the view model: the ffmpeg arguments for one clip, the text of an offset,
 * the claim of a free file name and a run over several clips. No ffmpeg is started; a lambda takes
 * its place and decides by the file name how a clip ends. For each clip a run claims a
 * destination, calls the runner, reports progress and adds to the tally, and it removes the
 * claimed file again when the clip fails.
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

// The offset is the picture's start minus the sound's. With 1.5 the sound starts at 35998.5,
// before the picture at 36000; with -2 it starts at 36002.
SyncGroup matched(const std::string& clip, double offset = 1.0, double soundSeconds = 60) {
    SyncGroup group{
        {fs::path("/day") / clip, 36000, 10, DITKit::FrameRate::fps25, std::nullopt, 1920, 1080},
        {}};
    group.audio.push_back(
        {{"/day/T1.WAV", 36000 - offset, soundSeconds, 48000, {}, {}, {}, {}, {}}, offset, 1.0});
    return group;
}

TEST(SyncedClipMux, KeepsTheWholePictureAndPlacesTheSoundUnderIt) {
    const auto common = [](std::vector<std::string> sound) {
        std::vector<std::string> arguments{"-y", "-v", "error", "-i", "/day/A.mov"};
        arguments.insert(arguments.end(), sound.begin(), sound.end());
        return arguments;
    };
    const auto tail = [](const std::string& filter) {
        return std::vector<std::string>{"-map", "0:v",  "-map",      "1:a", "-c:v",
                                        "copy", "-c:a", "pcm_s16le", "-af", filter,
                                        "-t",   "10.0", "/out/A.mov"};
    };
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        double offset;
        std::vector<std::string> arguments;
    };
    // A positive offset skips into the sound with `-ss`. For a negative one silence goes in front,
    // counted in samples at the sound's rate: 0.5 s * 48000 = 24000. The last row shows that a
    // shift of 7 samples survives the way through seconds.
    const Case cases[]{
        {"sound first: read from under the first frame", 1.5,
         join(common({"-ss", "1.5", "-i", "/day/T1.WAV"}), tail("apad"))},
        {"together", 0, join(common({"-ss", "0.0", "-i", "/day/T1.WAV"}), tail("apad"))},
        {"sound 0.5 s later: 24000 samples of silence first", -0.5,
         join(common({"-i", "/day/T1.WAV"}), tail("adelay=delays=24000S:all=1,apad"))},
        {"to the sample", -1.0 / 48000 * 7,
         join(common({"-i", "/day/T1.WAV"}), tail("adelay=delays=7S:all=1,apad"))},
    };
    for (const auto& c : cases) {
        const auto group = matched("A.mov", c.offset);
        // best() can be dereferenced because matched() puts one sound into the group.
        EXPECT_EQ(SyncedClipMux::arguments(group.video, *group.best(), "/out/A.mov"), c.arguments)
            << c.what;
    }
}

TEST(SyncedClipMux, OffsetsInFixedNotationThatReadBack) {
    // Whole numbers keep one decimal, and small ones stay out of exponent form. 0.1 + 0.2 needs
    // its 17 digits, as a shorter text would read back as another double.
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
    // A claim creates the file with 0 bytes, so the second call finds " 2" in use, although no mux
    // has run, and moves on to " 3".
    const auto first = SyncedClipMux::claimDestination(out.path(), "/day/A001C003.mov");
    const auto second = SyncedClipMux::claimDestination(out.path(), "/day/A001C003.mov");
    EXPECT_EQ(first, out / "A001C003_synced 2.mov");
    EXPECT_EQ(second, out / "A001C003_synced 3.mov") << "a claimed name is taken at once";
    EXPECT_EQ(fs::file_size(*first), 0u);
    EXPECT_EQ(TestSupport::readFile(out / "A001C003_synced.mov"), "an earlier mux");

    // A folder that does not exist gives an empty result, not an exception.
    EXPECT_FALSE(SyncedClipMux::claimDestination(out / "missing", "/day/A001C003.mov"));
}

TEST(SyncedClipMux, AFailedClipLeavesNoFileAndSaysWhy) {
    TestSupport::TemporaryFolder out;
    // A: ffmpeg fails before writing; B: it cannot be started; C: it fails
    // half way; D: it succeeds; E: its sound file holds no samples; F: a
    // sound that started later.
    std::vector<std::string> started;
    const auto runner = [&started](const ProcessRequest& request) {
        const fs::path destination = request.arguments.back();
        ProcessResult result;
        const auto name = destination.filename().string();
        started.push_back(name);
        if (name.starts_with("B")) {
            throw std::runtime_error("cannot start");
        }
        // C writes a partial file and still returns 1 below, so the run has to delete what ffmpeg
        // left.
        if (name.starts_with("C") || name.starts_with("D") || name.starts_with("F")) {
            TestSupport::writeFile(destination, "some frames");
        }
        result.status = name.starts_with("D") || name.starts_with("F") ? 0 : 1;
        return result;
    };
    std::vector<int> progress;
    const auto tally = SyncedClipMux::run(
        {matched("A.mov"), matched("B.mov"), matched("C.mov"), matched("D.mov"),
         matched("E.mov", 1.0, 0), matched("F.mov", -2.0)},
        out.path(), "/usr/bin/ffmpeg", [&](int done) { progress.push_back(done); }, runner,
        [] { return false; });
    // 2 created of 6, 1 without samples, 3 ffmpeg failures, 0 files not created. B's exception
    // counts like a bad exit status and does not end the run.
    EXPECT_EQ(tally, (SyncedClipMux::Tally{2, 6, 1, 3, 0}));
    // Failed and skipped clips move the progress on too, so it reaches 6.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(started, (std::vector<std::string>{"A_synced.mov", "B_synced.mov", "C_synced.mov",
                                                 "D_synced.mov", "F_synced.mov"}))
        << "no ffmpeg for a sound without samples";
    for (const char* gone : {"A_synced.mov", "B_synced.mov", "C_synced.mov", "E_synced.mov"}) {
        EXPECT_FALSE(fs::exists(out / gone)) << gone;
    }
    EXPECT_EQ(TestSupport::readFile(out / "D_synced.mov"), "some frames");
    EXPECT_EQ(TestSupport::readFile(out / "F_synced.mov"), "some frames");

    // No folder to write into: nothing starts, each clip counts as failed.
    int attempts = 0;
    const auto none = SyncedClipMux::run(
        {matched("A.mov")}, out / "missing", "/usr/bin/ffmpeg", [](int) {},
        [&](const ProcessRequest&) {
            ++attempts;
            return ProcessResult{};
        },
        [] { return false; });
    // The last count is for a destination that could not be claimed, which is found out before the
    // runner is called.
    EXPECT_EQ(none, (SyncedClipMux::Tally{0, 1, 0, 0, 1}));
    EXPECT_EQ(attempts, 0);
}

} // namespace
} // namespace brenlo_app
