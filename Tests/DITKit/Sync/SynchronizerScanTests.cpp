/*
 * Checks `Synchronizer::scan` on real folders: clips are made with ffmpeg and Broadcast-WAV files
 * written byte by byte, then the scan has to find, probe, order and match them. Some tests pass
 * the result on to the FCPXML and ALE writers, so an error in the start time shows up as a wrong
 * position in the export. Others cover what a scan leaves out, what it does without ffprobe, and
 * how ffprobe's answer about the picture size is parsed. Apart from the parsing and extension
 * tests, each works in a temporary folder of its own.
 */
#include "DITKit/Sync/ALEWriter.h"
#include "DITKit/Sync/FCPXMLWriter.h"
#include "DITKit/Sync/Synchronizer.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WAVFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DITKit;
namespace WAV = TestSupport::WAV;

namespace {

/// A short clip with a start timecode, made by ffmpeg.
void makeClip(const std::filesystem::path& path, const std::string& timecode, int rate = 25,
              int rateDenominator = 1, double seconds = 4) {
    TestSupport::ClipSpec spec;
    spec.seconds = seconds;
    // Deliberately not 1920 by 1080, the size assumed when none can be read, so a test can tell a
    // probed size from the fallback.
    spec.width = 320;
    spec.height = 180;
    spec.frameRate = rate;
    spec.frameRateDenominator = rateDenominator;
    spec.timecode = timecode;
    spec.audio = false;
    TestSupport::makeClip(path, spec);
}

/// A mono Broadcast-WAV recording whose first sample is `samplesSinceMidnight`.
void makeSoundAt(const std::filesystem::path& path, std::uint64_t samplesSinceMidnight,
                 double seconds) {
    // Takes samples and not seconds, so the caller decides the rounding and can place a file
    // exactly to the sample.
    TestSupport::writeFile(path, WAV::broadcastWAV(48000, 1, samplesSinceMidnight, seconds));
}

/// A Broadcast-WAV recording starting `secondsOfDay` after midnight.
void makeSound(const std::filesystem::path& path, double secondsOfDay, double seconds,
               std::string_view ixml = {}) {
    // The cast cuts off a fraction of a sample. The callers pass whole seconds, which come out
    // exact: 35990 s is sample 1727520000.
    TestSupport::writeFile(path, WAV::broadcastWAV(48000, 2,
                                                   static_cast<std::uint64_t>(secondsOfDay * 48000),
                                                   seconds, ixml));
}

std::vector<std::string> clipNames(const SyncResult& result) {
    std::vector<std::string> names;
    // Keeps the order of the groups, so the tests that compare this list also check how the scan
    // sorts its clips.
    for (const auto& group : result.groups) {
        names.push_back(group.video.name());
    }
    return names;
}

std::vector<std::string> soundNames(const std::vector<AudioClip>& clips) {
    std::vector<std::string> names;
    for (const auto& clip : clips) {
        names.push_back(clip.name());
    }
    return names;
}

/// A locator that finds only the tools in `folder`.
FFmpegLocator toolsIn(const std::filesystem::path& folder) {
    // The callback answers every lookup with nothing, which leaves `folder` as the one place to
    // search. With an empty folder, a test can act as if ffprobe were not installed.
    return FFmpegLocator([](const std::string&) { return std::nullopt; }, {folder});
}

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
struct SynchronizerScan : testing::Test {
    TestSupport::TemporaryFolder day;
};

} // namespace

TEST_F(SynchronizerScan, GroupsADayOfClipsAndSoundByTimeOfDay) {
    // The later clip is written first and the extensions differ in case: the order of the result
    // must come from the start times, and MOV has to count like mov.
    makeClip(day / "A" / "A001C002.mov", "10:00:10:00");
    makeClip(day / "A" / "A001C001.MOV", "10:00:00:00");
    // A folder whose name starts with a dot is still searched; clip B001 must turn up in the
    // result.
    makeClip(day / ".hidden" / "B001C001.mp4", "11:00:00:00");
    makeSound(day / "Sound" / "T001.WAV", 35990, 30,
              WAV::ixmlDocument("12A", "3", "T01", {"Boom", "Lav 1"}));
    makeSound(day / "Sound" / "T002.bwf", 39598, 8); // covers B001 from 2 s early
    makeSound(day / "Sound" / "T003.wav", 50000, 10);
    // A file ffprobe cannot read is a clip without timecode or length.
    TestSupport::writeFile(day / "A" / "A000.MOV", std::string(4096, '\0'));
    // Left out: a WAV that is none, other files.
    TestSupport::writeFile(day / "Sound" / "take1.WAV", "not a RIFF file at all");
    TestSupport::writeFile(day / "A" / "A001C001.mov.txt", "notes");
    TestSupport::writeFile(day / "README", "day 3");

    const auto result = Synchronizer().scan(day.path());

    EXPECT_EQ(clipNames(result), (std::vector<std::string>{"A000.MOV", "A001C001.MOV",
                                                           "A001C002.mov", "B001C001.mp4"}));
    const auto& unreadable = result.groups[0];
    // The whole fallback for an unreadable clip: start 0, length 0, 24 fps, no timecode, 1920 by
    // 1080. With its start of 0 it sorts ahead of the real clips. It is kept in the list, so a
    // damaged file stays visible to the user.
    EXPECT_EQ(unreadable.video, (VideoClip{day / "A" / "A000.MOV", 0, 0, FrameRate::fps24,
                                           std::nullopt, 1920, 1080}));
    EXPECT_FALSE(unreadable.isSynced());
    const auto& first = result.groups[1];
    ASSERT_TRUE(first.video.startTimecode);
    EXPECT_EQ(first.video.startTimecode->formatted(), "10:00:00:00");
    EXPECT_DOUBLE_EQ(first.video.startSeconds, 36000);
    // The tolerance is little more than one frame, which lasts 0.04 s at 25 fps, as the container
    // may report a slightly different length.
    EXPECT_NEAR(first.video.duration, 4, 0.05);
    EXPECT_EQ(first.video.frameRate, FrameRate::fps25);
    EXPECT_EQ(first.video.width, 320);
    EXPECT_EQ(first.video.height, 180);

    ASSERT_TRUE(first.best());
    EXPECT_EQ(first.best()->clip.name(), "T001.WAV");
    EXPECT_DOUBLE_EQ(first.best()->audioOffset, 10);
    EXPECT_EQ(first.best()->clip.scene, "12A");
    EXPECT_EQ(first.best()->clip.trackNames, (std::vector<std::string>{"Boom", "Lav 1"}));
    // One sound file under two clips.
    ASSERT_TRUE(result.groups[2].best());
    EXPECT_EQ(result.groups[2].best()->clip.name(), "T001.WAV");
    EXPECT_DOUBLE_EQ(result.groups[2].best()->audioOffset, 20);
    ASSERT_TRUE(result.groups[3].best());
    EXPECT_EQ(result.groups[3].best()->clip.name(), "T002.bwf");
    EXPECT_DOUBLE_EQ(result.groups[3].best()->audioOffset, 2);

    EXPECT_EQ(result.syncedCount(), 3u);
    // take1.WAV has the right extension but is not listed here either: a file that cannot be
    // parsed as WAV is dropped, not reported as unmatched.
    EXPECT_EQ(soundNames(result.unmatchedAudio), (std::vector<std::string>{"T003.wav"}));
}

TEST_F(SynchronizerScan, ClipsAtFilmAndDropFrameRatesLandOnTheClock) {
    // Both labels read ten o'clock, yet the clips lie 36 s apart in real time. By name film.mov
    // would come first; by real time it comes second, which is what the test expects.
    makeClip(day / "film.mov", "10:00:00:00", 24000, 1001, 2);
    makeClip(day / "video.mov", "10:00:00;00", 30000, 1001, 2);
    const auto result = Synchronizer().scan(day.path());
    ASSERT_EQ(result.groups.size(), 2u);
    // 10:00:00;00 drop-frame is 35999.964 s; 10:00:00:00 at 23.976 is 36036 s.
    EXPECT_EQ(result.groups[0].video.name(), "video.mov");
    // The semicolon in the label makes this drop-frame; the frame rate alone would not tell.
    EXPECT_EQ(result.groups[0].video.startTimecode->rate, FrameRate::fps29_97df);
    EXPECT_NEAR(result.groups[0].video.startSeconds, 35999.964, 0.001);
    EXPECT_EQ(result.groups[1].video.frameRate, FrameRate::fps23_976);
    EXPECT_DOUBLE_EQ(result.groups[1].video.startSeconds, 36036);
}

TEST_F(SynchronizerScan, EveryRateLandsOnTheRightSample) {
    // A clip of 120 frames at each rate, stamped 10:00:00:00 (10:00:00;00
    // drop-frame), and a sound file starting 1.5 s before it (one day) or
    // 0.5 s after it (another day), both placed to the sample.
    struct Case {
        const char* file;
        int rate;
        int denominator;
        const char* timecode;
        const char* codec;
        double startSeconds; // the clip's start in real seconds
        const char* frameDuration;
        const char* earlyStart; // where the early sound is read from
        const char* lateOffset; // where the late sound is connected
    };
    // The expected positions are 1.5 s and 0.5 s rounded to whole frames of the clip. At 25 fps,
    // 1.5 s is 37.5 frames and becomes 38, and 0.5 s is 12.5 and becomes 13. At 23.976, 1.5 s is
    // 35.96 frames, so 36, written as 36 * 1001 = 36036 over 24000.
    const Case cases[]{
        {"A.mov", 24000, 1001, "10:00:00:00", "mpeg4", 36036, "1001/24000s", "36036/24000s",
         "12012/24000s"},
        {"B.mov", 24, 1, "10:00:00:00", "mpeg4", 36000, "1/24s", "36/24s", "12/24s"},
        {"C.mxf", 25, 1, "10:00:00:00", "mpeg2video", 36000, "1/25s", "38/25s", "13/25s"},
        {"D.mp4", 30000, 1001, "10:00:00:00", "mpeg4", 36036, "1001/30000s", "45045/30000s",
         "15015/30000s"},
        {"E.mov", 30000, 1001, "10:00:00;00", "mpeg4", 1078920.0 * 1001 / 30000, "1001/30000s",
         "45045/30000s", "15015/30000s"},
        {"F.mp4", 30, 1, "10:00:00:00", "mpeg4", 36000, "1/30s", "45/30s", "15/30s"},
        {"G.mxf", 50, 1, "10:00:00:00", "mpeg2video", 36000, "1/50s", "75/50s", "25/50s"},
        {"H.mov", 60000, 1001, "10:00:00:00", "mpeg4", 36036, "1001/60000s", "90090/60000s",
         "30030/60000s"},
        {"I.mp4", 60, 1, "10:00:00:00", "mpeg4", 36000, "1/60s", "90/60s", "30/60s"},
    };
    // About 10 microseconds, far less than a frame, so a start that is off by a single sample
    // already fails.
    const double halfASample = 0.5 / 48000;
    for (const auto& c : cases) {
        TestSupport::TemporaryFolder early;
        TestSupport::TemporaryFolder late;
        TestSupport::ClipSpec spec;
        // 120 frames last 5.005 s at 23.976 and 2 s at 60 fps, so even the sound that starts 0.5 s
        // late shares at least 1.5 s with the clip.
        spec.seconds = 120.0 * c.denominator / c.rate;
        spec.frameRate = c.rate;
        spec.frameRateDenominator = c.denominator;
        spec.timecode = c.timecode;
        spec.audio = false;
        spec.videoCodec = c.codec;
        TestSupport::makeClip(early / c.file, spec);
        // A copy, so both folders hold the same clip and only the sound's start differs.
        std::filesystem::copy_file(early / c.file, late / c.file);
        // Rounded, not cut off: the drop-frame start is a fraction of a second, and a product
        // falling just below the whole sample would otherwise lose one.
        const auto clipSample = static_cast<std::uint64_t>(std::llround(c.startSeconds * 48000));
        // At 48000 samples a second, 72000 samples are 1.5 s and the 24000 below are 0.5 s.
        makeSoundAt(early / "T1.WAV", clipSample - 72000, 10);
        makeSoundAt(late / "T1.WAV", clipSample + 24000, 10);

        for (const bool soundFirst : {true, false}) {
            const auto& folder = soundFirst ? early : late;
            const auto what =
                std::string(c.file) + (soundFirst ? ", sound first" : ", sound later");
            const auto result = Synchronizer().scan(folder.path());
            ASSERT_EQ(result.groups.size(), 1u) << what;
            EXPECT_NEAR(result.groups[0].video.startSeconds, c.startSeconds, halfASample) << what;
            const auto* best = result.groups[0].best();
            ASSERT_TRUE(best) << what << ": no match";
            EXPECT_NEAR(best->audioOffset, soundFirst ? 1.5 : -0.5, halfASample) << what;

            const auto document = folder / "day.fcpxml";
            FCPXMLWriter().write(result, document, "p");
            EXPECT_EQ(TestSupport::fcpxmlValidationErrors(document), "") << what;
            const auto text = TestSupport::readFile(document);
            EXPECT_NE(text.find(std::string("frameDuration=\"") + c.frameDuration + "\""),
                      std::string::npos)
                << what;
            // A sound that started first sits at the clip's beginning and is read from 1.5 s in;
            // one that started later is moved along the clip and read from its own beginning. In
            // the first case the text stops at the opening quote of the duration, so any length
            // passes.
            const std::string placed = soundFirst ? std::string("offset=\"0s\" duration=\"")
                                                  : std::string("offset=\"") + c.lateOffset + "\"";
            EXPECT_NE(text.find("<audio ref=\"r3\" lane=\"-1\" " + placed), std::string::npos)
                << what << "\n"
                << text;
            const std::string start = soundFirst ? c.earlyStart : "0s";
            EXPECT_NE(text.find("start=\"" + start + "\" role=\"dialogue\""), std::string::npos)
                << what << "\n"
                << text;
        }
    }
}

TEST_F(SynchronizerScan, AppleDoubleFilesAndSystemFoldersAreNoMedia) {
    // macOS leaves a "._" file beside every file it copies; ffprobe cannot
    // read one, which would make it a clip at midnight.
    const std::string appleDouble =
        std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(4088, '\0');
    TestSupport::ClipSpec spec;
    spec.seconds = 4;
    spec.frameRate = 25;
    spec.width = 320;
    spec.height = 180;
    spec.timecode = "10:00:00:00";
    spec.audio = false;
    TestSupport::makeClip(day / "A" / "A001.MOV", spec);
    TestSupport::writeFile(day / "A" / "._A001.MOV", appleDouble);
    makeSound(day / "Sound" / "T001.WAV", 35990, 30);
    TestSupport::writeFile(day / "Sound" / "._T001.WAV", appleDouble);
    makeSound(day / ".Trashes" / "501" / "T009.WAV", 36000, 30);
    // The extension is that of a clip, so only skipping the folder keeps this file out of the list
    // of clips.
    TestSupport::writeFile(day / ".Spotlight-V100" / "Store-V2" / "x.mov", appleDouble);

    const auto result = Synchronizer().scan(day.path());
    EXPECT_EQ(clipNames(result), std::vector<std::string>{"A001.MOV"});
    ASSERT_TRUE(result.groups[0].best());
    EXPECT_EQ(result.groups[0].best()->clip.name(), "T001.WAV");
    EXPECT_TRUE(result.unmatchedAudio.empty());

    const auto fcpxml = FCPXMLWriter().fcpxml(result, "p", "e");
    // The rate and size of the real clip. A stray unreadable file would bring in 24 fps and 1920
    // by 1080 instead.
    EXPECT_NE(fcpxml.find(R"(frameDuration="1/25s" width="320" height="180")"), std::string::npos);
    const auto ale = ALEWriter().ale(result);
    // The end is the start plus the 4 s of the clip, and the last column is the sound's own start:
    // 35990 s is 09:59:50.
    EXPECT_TRUE(ale.ends_with("Data\nA001.MOV\tV\t10:00:00:00\t10:00:04:00\t\t\t\tT001.WAV\t"
                              "09:59:50:00\n"))
        << ale;
}

TEST_F(SynchronizerScan, AClipAndASoundWithoutTimeStampsStayApart) {
    TestSupport::ClipSpec spec;
    spec.seconds = 4;
    spec.audio = false;
    TestSupport::makeClip(day / "B001.mov", spec);
    // fmt and data, no bext: a file from a recorder that kept no time.
    std::string silence(48000 * 2 * 10, '\0');
    TestSupport::writeFile(
        day / "wild.wav",
        WAV::file({WAV::chunk("fmt ", WAV::fmtBody(48000, 1, 16)), WAV::chunk("data", silence)}));

    const auto result = Synchronizer().scan(day.path());
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_FALSE(result.groups[0].video.startTimecode);
    EXPECT_FALSE(result.groups[0].isSynced());
    EXPECT_EQ(soundNames(result.unmatchedAudio), std::vector<std::string>{"wild.wav"});
}

TEST_F(SynchronizerScan, EmptyMissingAndSoundOnlyFolders) {
    EXPECT_TRUE(Synchronizer().scan(day.path()).groups.empty());
    // A missing folder, and below a plain file in place of one, give an empty result and must not
    // throw.
    const auto missing = Synchronizer().scan(day / "missing");
    EXPECT_TRUE(missing.groups.empty());
    EXPECT_TRUE(missing.unmatchedAudio.empty());
    TestSupport::writeFile(day / "file", "x");
    EXPECT_TRUE(Synchronizer().scan(day / "file").unmatchedAudio.empty());

    makeSound(day / "b.wav", 200, 5);
    makeSound(day / "a.wav", 100, 5);
    const auto soundOnly = Synchronizer().scan(day.path());
    // Without clips there are no groups, but the sound files are still read and listed.
    EXPECT_TRUE(soundOnly.groups.empty());
    EXPECT_EQ(soundNames(soundOnly.unmatchedAudio), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(SynchronizerScan, WithoutFfprobeEveryClipIsLeftOut) {
    makeClip(day / "A001.mov", "10:00:00:00");
    makeSound(day / "T001.wav", 35990, 30);
    TestSupport::TemporaryFolder noTools;
    // Only the scan is kept from the tools; the clip above was made by the test support
    // beforehand. Unlike a file that ffprobe fails on, which stays as a clip without timecode, a
    // clip is dropped when there is no ffprobe to ask. The sound is still listed, so reading WAV
    // files does not depend on it.
    const auto result = Synchronizer(toolsIn(noTools.path())).scan(day.path());
    EXPECT_TRUE(result.groups.empty());
    EXPECT_EQ(soundNames(result.unmatchedAudio), (std::vector<std::string>{"T001.wav"}));
}

TEST(SynchronizerDimensions, ReadsFfprobesAnswer) {
    struct Case {
        const char* output;
        Synchronizer::Dimensions size;
    };
    // The answer is split at each x and empty pieces are ignored, so "x3840xx2160x" still gives
    // two numbers. Anything but exactly two numbers, such as "3840" or "1x2x3", falls back to 1920
    // by 1080. Spaces around the answer and signs are accepted, and a negative number is passed on
    // as it is.
    const Case cases[]{
        {"3840x2160\n", {3840, 2160}}, {"  1280x720 ", {1280, 720}}, {"", {1920, 1080}},
        {"3840", {1920, 1080}},        {"1x2x3", {1920, 1080}},      {"x3840xx2160x", {3840, 2160}},
        {"widexhigh", {1920, 1080}},   {"+64x-2", {64, -2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Synchronizer::parseDimensions(c.output), c.size) << c.output;
    }

    TestSupport::TemporaryFolder tools;
    TestSupport::writeScript(tools / "ffprobe", "echo 4096x2160");
    EXPECT_EQ(Synchronizer(toolsIn(tools.path())).dimensions("/any/clip.mov"),
              (Synchronizer::Dimensions{4096, 2160}));
    TestSupport::TemporaryFolder none;
    EXPECT_EQ(Synchronizer(toolsIn(none.path())).dimensions("/any/clip.mov"),
              (Synchronizer::Dimensions{1920, 1080}));
}

TEST(SynchronizerExtensions, NameTheClipsAndSoundFilesAScanReads) {
    // The names are in lower case and without the dot, while a scan also takes MOV and WAV. The
    // sets are compared whole, so adding or removing a format means changing this test too.
    EXPECT_EQ(Synchronizer::videoExtensions(),
              (std::set<std::string>{"mov", "mp4", "mxf", "m4v", "avi", "mts", "r3d", "braw"}));
    EXPECT_EQ(Synchronizer::audioExtensions(), (std::set<std::string>{"wav", "bwf"}));
}
