// The Sync mode on real media: clips made by ffmpeg with a start timecode,
// Broadcast-WAV files written by the test, the machine's own scan, writers
// and ffmpeg.
#include "FakePlatformServices.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WAVFiles.h"
#include "brenlo-app/Core/Sync/SyncViewModel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
namespace WAV = TestSupport::WAV;
using namespace std::chrono_literals;

constexpr std::uint32_t sampleRate = 48000;
/// The level of every sample after the sound's marked moment.
constexpr std::int16_t markLevel = 8000;

/// A mono Broadcast-WAV recording starting `startSeconds` after midnight:
/// silence until `markSeconds` into it, then a constant level to its end.
void writeSound(const fs::path& path, double startSeconds, double markSeconds, double seconds) {
    std::string samples;
    const auto total = static_cast<std::int64_t>(seconds * sampleRate);
    const auto mark = static_cast<std::int64_t>(markSeconds * sampleRate);
    for (std::int64_t index = 0; index < total; ++index) {
        samples += WAV::littleEndian(index < mark ? 0 : markLevel, 2);
    }
    TestSupport::writeFile(
        path, WAV::file({WAV::chunk("fmt ", WAV::fmtBody(sampleRate, 1, 16)),
                         WAV::chunk("bext", WAV::bextBody(static_cast<std::uint64_t>(startSeconds *
                                                                                     sampleRate))),
                         WAV::chunk("iXML", WAV::ixmlDocument("12A", "3", "T03", {"Boom"})),
                         WAV::chunk("data", samples)}));
}

/// A digest of the packets of a file's first video stream, as stored.
std::string pictureDigest(const fs::path& file) {
    return TestSupport::runTool(TestSupport::testFFmpeg(),
                                {"-v", "error", "-i", file.string(), "-map", "0:v:0", "-c", "copy",
                                 "-f", "streamhash", "-hash", "md5", "-"});
}

/// Every sample of a file's first audio stream, as ffmpeg decodes them.
std::vector<std::int16_t> allSamples(const fs::path& file) {
    TestSupport::TemporaryFolder scratch;
    const auto raw = scratch / "audio.raw";
    TestSupport::runTool(TestSupport::testFFmpeg(),
                         {"-v", "error", "-i", file.string(), "-map", "0:a:0", "-f", "s16le", "-ac",
                          "1", "-y", raw.string()});
    const auto bytes = TestSupport::readFile(raw);
    std::vector<std::int16_t> samples;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        samples.push_back(
            static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8)));
    }
    return samples;
}

/// The first position in [from, to) whose sample is not `level`; `to` when none.
std::size_t firstOtherThan(const std::vector<std::int16_t>& samples, std::int16_t level,
                           std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to && at < samples.size(); ++at) {
        if (samples[at] != level) {
            return at;
        }
    }
    return to;
}

TEST(SyncRoad, ScansExportsAndMuxesADayOfRealMedia) {
    TestSupport::TemporaryFolder root;
    const auto day = root / "Day 3";
    TestSupport::ClipSpec clip;
    clip.seconds = 2;
    clip.frameRate = 25;
    clip.audio = false;
    clip.timecode = "10:00:00:00";
    TestSupport::makeClip(day / "A001C001.mov", clip);
    clip.timecode = "10:00:10:00";
    TestSupport::makeClip(day / "A001C002.mov", clip);
    clip.timecode = "10:00:20:00";
    TestSupport::makeClip(day / "A001C003.mov", clip);
    // The first sound starts 1.5 s before A001C001 and ends 1 s into it; the
    // second starts 0.25 s before A001C002 and outlasts it; the third starts
    // 0.5 s after A001C003. Each is marked from the moment its clip starts.
    writeSound(day / "Sound" / "T001.WAV", 36000 - 1.5, 1.5, 2.5);
    writeSound(day / "Sound" / "T002.WAV", 36010 - 0.25, 0.25, 6);
    writeSound(day / "Sound" / "T003.WAV", 36020.5, 0, 6);

    FakePlatformServices platform;
    BackgroundTasks tasks;
    SyncViewModel viewModel(AppContext{platform, tasks});
    ASSERT_TRUE(viewModel.ffmpegReady());
    platform.answerNextChooser({day});
    viewModel.chooseMediaDir();
    viewModel.scan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewModel.stage() != SyncViewModel::Stage::scanning; },
                                60000));
    ASSERT_TRUE(viewModel.results());
    const auto& results = *viewModel.results();
    ASSERT_EQ(results.groups.size(), 3u);
    EXPECT_EQ(results.groupedBadge, "3 clips · 3 synced · 0 audio unmatched");
    ASSERT_TRUE(results.groups[0].best);
    EXPECT_EQ(results.groups[0].timecode, "10:00:00:00");
    EXPECT_EQ(results.groups[0].best->soundName, "T001.WAV");
    EXPECT_EQ(results.groups[0].best->metaLine, "+1.50s · sc 12A · tk 3 · Boom");
    EXPECT_EQ(results.groups[0].best->coverage, "50%");
    ASSERT_TRUE(results.groups[1].best);
    EXPECT_EQ(results.groups[1].best->soundName, "T002.WAV");

    const auto exports = root / "Editorial";
    fs::create_directory(exports);
    platform.answerNextChooser({exports});
    viewModel.exportEditorial();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewModel.exportStatus().has_value(); }, 20000));
    EXPECT_EQ(viewModel.exportStatus(), (StatusLine{"Exported FCPXML + ALE to Editorial.", true}));
    EXPECT_EQ(TestSupport::fcpxmlValidationErrors(exports / "Day 3.fcpxml"), "");
    EXPECT_TRUE(fs::exists(exports / "Day 3.ale"));

    const auto out = root / "Synced";
    fs::create_directory(out);
    platform.answerNextChooser({out});
    viewModel.chooseOutput();
    viewModel.mux();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewModel.muxStatus().has_value(); }, 60000));
    EXPECT_EQ(viewModel.muxStatus(), (StatusLine{"Created 3 of 3 synced clips in Synced.", true}));
    // Each clip keeps its whole picture (2 s, 96000 samples of sound), with
    // its sound where it lies under the picture and silence elsewhere.
    struct Expected {
        const char* name;
        std::size_t markFrom;
        std::size_t markTo;
    };
    const Expected expected[]{
        {"A001C001", 0, 48000},     // ends 1 s in
        {"A001C002", 0, 96000},     // whole
        {"A001C003", 24000, 96000}, // starts 0.5 s in
    };
    for (const auto& [name, markFrom, markTo] : expected) {
        const auto synced = out / (std::string(name) + "_synced.mov");
        const auto streams =
            TestSupport::probeEntries(synced, "stream=codec_type,codec_name,duration");
        ASSERT_GE(streams.size(), 6u) << name;
        EXPECT_EQ(std::vector<std::string>(streams.begin(), streams.begin() + 6),
                  (std::vector<std::string>{"codec_name=mpeg4", "codec_type=video",
                                            "duration=2.000000", "codec_name=pcm_s16le",
                                            "codec_type=audio", "duration=2.000000"}))
            << name;
        EXPECT_EQ(pictureDigest(synced), pictureDigest(day / (std::string(name) + ".mov")))
            << name << ": the picture is copied, not encoded again";
        const auto samples = allSamples(synced);
        ASSERT_EQ(samples.size(), 96000u) << name;
        EXPECT_EQ(firstOtherThan(samples, 0, 0, markFrom), markFrom) << name << ": silence first";
        EXPECT_EQ(firstOtherThan(samples, markLevel, markFrom, markTo), markTo)
            << name << ": the sound under the picture";
        EXPECT_EQ(firstOtherThan(samples, 0, markTo, samples.size()), samples.size())
            << name << ": silence after the sound";
    }
    EXPECT_TRUE(tasks.finishAll(10s));
}

} // namespace
} // namespace brenlo_app
