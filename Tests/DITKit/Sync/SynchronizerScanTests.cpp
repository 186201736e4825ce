/*
 * Scans temporary folders of ffmpeg-made clips and Broadcast-WAV recordings and checks how
 * Synchronizer pairs picture and sound by time of day. makeClip and makeSound fill the `day`
 * folder that the fixture gives each test, a scan turns it into a SyncResult, and clipNames and
 * soundNames reduce that to name lists whose order is compared as well. Size parsing and the
 * extension sets are tested without the fixture, the former also through a scripted ffprobe. Tests
 * that make clips need a working ffmpeg, and the scans that read them with the default tools need
 * ffprobe.
 */
#include "DITKit/Sync/Synchronizer.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WAVFiles.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace WAV = TestSupport::WAV;

namespace {

/// A short clip with a start timecode, made by ffmpeg.
void makeClip(const std::filesystem::path& path, const std::string& timecode, int rate = 25,
              int rateDenominator = 1, double seconds = 4) {
    // The frame rate is rate / rateDenominator, so 24000 and 1001 give 23.976 fps, while the
    // defaults give a plain 25.
    TestSupport::ClipSpec spec;
    spec.seconds = seconds;
    spec.width = 320;
    spec.height = 180;
    spec.frameRate = rate;
    spec.frameRateDenominator = rateDenominator;
    spec.timecode = timecode;
    spec.audio = false;
    TestSupport::makeClip(path, spec);
}

/// A Broadcast-WAV recording starting `secondsOfDay` after midnight.
void makeSound(const std::filesystem::path& path, double secondsOfDay, double seconds,
               std::string_view ixml = {}) {
    // The start is stored as a count of samples at 48 kHz: 35990 s becomes 1,727,520,000. The
    // 64-bit type matters, since 50000 s is 2,400,000,000 samples, more than a signed 32-bit
    // integer holds.
    TestSupport::writeFile(path, WAV::broadcastWAV(48000, 2,
                                                   static_cast<std::uint64_t>(secondsOfDay * 48000),
                                                   seconds, ixml));
}

std::vector<std::string> clipNames(const SyncResult& result) {
    std::vector<std::string> names;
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
    // The lookup hides every environment variable, so a tool path set on the machine cannot slip
    // in; an empty `folder` therefore means no tools at all.
    return FFmpegLocator([](const std::string&) { return std::nullopt; }, {folder});
}

struct SynchronizerScan : testing::Test {
    TestSupport::TemporaryFolder day;
};

} // namespace

TEST_F(SynchronizerScan, GroupsADayOfClipsAndSoundByTimeOfDay) {
    // Made out of order, with upper- and lower-case extensions and one clip in a hidden folder:
    // the scan has to sort by start, ignore case and go into hidden folders.
    makeClip(day / "A" / "A001C002.mov", "10:00:10:00");
    makeClip(day / "A" / "A001C001.MOV", "10:00:00:00");
    makeClip(day / ".hidden" / "B001C001.mp4", "11:00:00:00");
    // Runs from 35990 to 36020 s and so covers both readable A001 clips, which start at 36000 and
    // 36010 s and last 4 s each.
    makeSound(day / "Sound" / "T001.WAV", 35990, 30,
              WAV::ixmlDocument("12A", "3", "T01", {"Boom", "Lav 1"}));
    makeSound(day / "Sound" / "T002.bwf", 39598, 8); // covers B001 from 2 s early
    // Starts at 13:53:20, hours after the last clip has ended, so it must come out unmatched.
    makeSound(day / "Sound" / "T003.wav", 50000, 10);
    // A file ffprobe cannot read is a clip at midnight without length.
    TestSupport::writeFile(day / "A" / "._A001C001.MOV", std::string(4096, '\0'));
    // Left out: a WAV that is none, other files.
    TestSupport::writeFile(day / "Sound" / "take1.WAV", "not a RIFF file at all");
    // Only the last extension counts, so .mov.txt is no clip.
    TestSupport::writeFile(day / "A" / "A001C001.mov.txt", "notes");
    TestSupport::writeFile(day / "README", "day 3");

    const auto result = Synchronizer().scan(day.path());

    // Sorted by start time: 0 for the unreadable file, then 36000, 36010 and 39600 s.
    EXPECT_EQ(clipNames(result), (std::vector<std::string>{"._A001C001.MOV", "A001C001.MOV",
                                                           "A001C002.mov", "B001C001.mp4"}));
    const auto& unreadable = result.groups[0];
    // What a failed probe falls back to: 24 fps and 1920 by 1080, with start and length 0 and no
    // timecode.
    EXPECT_EQ(unreadable.video, (VideoClip{day / "A" / "._A001C001.MOV", 0, 0, FrameRate::fps24,
                                           std::nullopt, 1920, 1080}));
    EXPECT_FALSE(unreadable.isSynced());
    const auto& first = result.groups[1];
    ASSERT_TRUE(first.video.startTimecode);
    EXPECT_EQ(first.video.startTimecode->formatted(), "10:00:00:00");
    EXPECT_DOUBLE_EQ(first.video.startSeconds, 36000);
    EXPECT_NEAR(first.video.duration, 4, 0.05);
    EXPECT_EQ(first.video.frameRate, FrameRate::fps25);
    EXPECT_EQ(first.video.width, 320);
    EXPECT_EQ(first.video.height, 180);

    ASSERT_TRUE(first.best());
    EXPECT_EQ(first.best()->clip.name(), "T001.WAV");
    // The offset is how far into the recording the clip begins, clip start minus sound start:
    // 36000 - 35990 = 10. The clip ten seconds later gets 20 from the same file, and B001 gets
    // 39600 - 39598 = 2.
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

    // Counts clips, not recordings: three clips are synced by two sound files.
    EXPECT_EQ(result.syncedCount(), 3u);
    EXPECT_EQ(soundNames(result.unmatchedAudio), (std::vector<std::string>{"T003.wav"}));
}

TEST_F(SynchronizerScan, ClipsAtFilmAndDropFrameRatesLandOnTheClock) {
    makeClip(day / "film.mov", "10:00:00:00", 24000, 1001, 2);
    makeClip(day / "video.mov", "10:00:00;00", 30000, 1001, 2);
    const auto result = Synchronizer().scan(day.path());
    // Stops the test on a wrong count, as the lines below index both groups.
    ASSERT_EQ(result.groups.size(), 2u);
    // 10:00:00;00 drop-frame is 35999.964 s; 10:00:00:00 at 23.976 is 36036 s.
    EXPECT_EQ(result.groups[0].video.name(), "video.mov");
    EXPECT_EQ(result.groups[0].video.startTimecode->rate, FrameRate::fps29_97df);
    // Drop-frame skips 1,080 of the 1,080,000 frame numbers in ten hours. The 1,078,920 frames
    // left last 1001/30000 s each, which makes 35999.964 s.
    EXPECT_NEAR(result.groups[0].video.startSeconds, 35999.964, 0.001);
    EXPECT_EQ(result.groups[1].video.frameRate, FrameRate::fps23_976);
    // Nothing is skipped at 23.976: 864,000 frames of 1001/24000 s make 36036 s, so this clip
    // lands 36 s after the other although both timecodes read ten o'clock.
    EXPECT_DOUBLE_EQ(result.groups[1].video.startSeconds, 36036);
}

TEST_F(SynchronizerScan, EmptyMissingAndSoundOnlyFolders) {
    // An empty folder, a missing one and a path to a plain file all give an empty result instead
    // of an exception.
    EXPECT_TRUE(Synchronizer().scan(day.path()).groups.empty());
    const auto missing = Synchronizer().scan(day / "missing");
    EXPECT_TRUE(missing.groups.empty());
    EXPECT_TRUE(missing.unmatchedAudio.empty());
    TestSupport::writeFile(day / "file", "x");
    EXPECT_TRUE(Synchronizer().scan(day / "file").unmatchedAudio.empty());

    // Made in the reverse of the expected order: a.wav starts at 100 s and must be listed before
    // b.wav at 200 s.
    makeSound(day / "b.wav", 200, 5);
    makeSound(day / "a.wav", 100, 5);
    const auto soundOnly = Synchronizer().scan(day.path());
    EXPECT_TRUE(soundOnly.groups.empty());
    EXPECT_EQ(soundNames(soundOnly.unmatchedAudio), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(SynchronizerScan, WithoutFfprobeEveryClipIsLeftOut) {
    makeClip(day / "A001.mov", "10:00:00:00");
    makeSound(day / "T001.wav", 35990, 30);
    TestSupport::TemporaryFolder noTools;
    // A file that ffprobe fails on stays in the result as a clip at midnight, but with no ffprobe
    // to ask, the clip is dropped. The recording would have covered it; it is still read and ends
    // up unmatched.
    const auto result = Synchronizer(toolsIn(noTools.path())).scan(day.path());
    EXPECT_TRUE(result.groups.empty());
    EXPECT_EQ(soundNames(result.unmatchedAudio), (std::vector<std::string>{"T001.wav"}));
}

TEST(SynchronizerDimensions, ReadsFfprobesAnswer) {
    struct Case {
        const char* output;
        Synchronizer::Dimensions size;
    };
    // Blanks around the answer and empty pieces between the x signs are ignored, and two whole
    // numbers must remain: x3840xx2160x passes, 1x2x3 does not. Otherwise the size is 1920 by
    // 1080. Signs are accepted and the range is not checked, hence 64 by -2.
    const Case cases[]{
        {"3840x2160\n", {3840, 2160}}, {"  1280x720 ", {1280, 720}}, {"", {1920, 1080}},
        {"3840", {1920, 1080}},        {"1x2x3", {1920, 1080}},      {"x3840xx2160x", {3840, 2160}},
        {"widexhigh", {1920, 1080}},   {"+64x-2", {64, -2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Synchronizer::parseDimensions(c.output), c.size) << c.output;
    }

    TestSupport::TemporaryFolder tools;
    // The script ignores its arguments, so the clip path need not exist.
    TestSupport::writeScript(tools / "ffprobe", "echo 4096x2160");
    EXPECT_EQ(Synchronizer(toolsIn(tools.path())).dimensions("/any/clip.mov"),
              (Synchronizer::Dimensions{4096, 2160}));
    TestSupport::TemporaryFolder none;
    EXPECT_EQ(Synchronizer(toolsIn(none.path())).dimensions("/any/clip.mov"),
              (Synchronizer::Dimensions{1920, 1080}));
}

TEST(SynchronizerExtensions, NameTheClipsAndSoundFilesAScanReads) {
    // Entries are lower case and have no dot. The whole sets are compared, so a newly supported
    // extension has to be added here too.
    EXPECT_EQ(Synchronizer::videoExtensions(),
              (std::set<std::string>{"mov", "mp4", "mxf", "m4v", "avi", "mts", "r3d", "braw"}));
    EXPECT_EQ(Synchronizer::audioExtensions(), (std::set<std::string>{"wav", "bwf"}));
}
