/*
 * Feeds hand-built sync results to the two editorial writers, FCPXMLWriter and ALEWriter, and
 * compares their text with exact expectations. The helpers at the top place clips and sound on one
 * clock, seconds since midnight, and most tests start from them. The FCP time functions come first
 * because the offsets, durations and starts in the FCPXML use their notation of whole frames. Then
 * come whole documents, the placing of sound under a clip, the choice of the document's rate, and
 * the ALE rows. The last tests deal with writing to disk: replacing a file, a missing folder and a
 * write that breaks off.
 */
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Sync/ALEWriter.h"
#include "DITKit/Sync/FCP.h"
#include "DITKit/Sync/FCPXMLWriter.h"
#include "TestSupport/FCPXMLTimeline.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>

using namespace DITKit;

namespace {

// start is in seconds since midnight, so 35990 means 09:59:50. The sound is 48 kHz stereo with no
// metadata until a test fills it in.
AudioClip sound(const std::string& path, double start, double duration) {
    AudioClip clip{path, start, duration, 48000, {}, {}, {}, {}, {}};
    clip.channels = 2;
    return clip;
}

VideoClip camera(const std::string& path, const char* label, FrameRate rate, double duration) {
    VideoClip clip{path, 0, duration, rate, std::nullopt, 3840, 2160};
    if (label) {
        // The label has to be one that parses, since the next line dereferences the result.
        clip.startTimecode = Timecode::parse(label, rate);
        clip.startSeconds = static_cast<double>(clip.startTimecode->frameNumber) / rate.real();
    }
    return clip;
}

SyncGroup matched(VideoClip clip, const AudioClip& audio) {
    // Positive when the sound began first: a clip at 36,000 s with sound from 35,990 s gives 10,
    // the point in the sound file that lies under the first frame. It is worked out before the
    // clip is moved away.
    const double offset = clip.startSeconds - audio.startSeconds;
    return SyncGroup{std::move(clip), {{audio, offset, 1.0}}};
}

/// A day of three 10 s clips at 25 fps; the second has no sound, the other
/// two share one sound file that started 10 s before the first.
SyncResult threeClipDay() {
    // The roll covers 35,990 to 36,050 s and thus all three clips. The two matched ones begin 10 s
    // and 30 s into it.
    AudioClip roll = sound("/shoot/Day 3/T001.WAV", 35990, 60);
    roll.scene = "12A";
    roll.take = "3";
    roll.tape = "T01";
    roll.trackNames = {"Boom", "Lav 1"};
    SyncResult result;
    result.groups.push_back(
        matched(camera("/shoot/Day 3/A001.mov", "10:00:00:00", FrameRate::fps25, 10), roll));
    result.groups.push_back(
        {camera("/shoot/Day 3/A002.mov", "10:00:10:00", FrameRate::fps25, 10), {}});
    result.groups.push_back(
        matched(camera("/shoot/Day 3/A003.mov", "10:00:20:00", FrameRate::fps25, 10), roll));
    return result;
}

} // namespace

TEST(FCP, SnapsSecondsToTheFrameGrid) {
    struct Case {
        double seconds;
        FrameRate rate;
        const char* text;
    };
    // Seconds become the nearest whole number of frames, then frames times frame duration. At
    // 23.976, 10 s is 239.76 frames, so 240, written 240 x 1001 = 240240 over 24000. Whole seconds
    // are shortened to "2s", but other fractions are not reduced: 60/24s stays as it is. Halves
    // round away from zero on both sides, 12.5 to 13 and -12.5 to -13. A value that is not a
    // number, or too large to count in frames, becomes 0s.
    const Case cases[]{
        {2.0, FrameRate::fps24, "2s"},
        {2.5, FrameRate::fps24, "60/24s"},
        {0.5, FrameRate::fps25, "13/25s"}, // 12.5 frames, away from zero
        {3.25, FrameRate::fps25, "81/25s"},
        {10, FrameRate::fps23_976, "240240/24000s"},
        {10, FrameRate::fps29_97df, "300300/30000s"},
        {1001.0 / 60000 * 3, FrameRate::fps59_94, "3003/60000s"},
        {0, FrameRate::fps25, "0s"},
        {-0.5, FrameRate::fps25, "-13/25s"},
        {2, FrameRate::other(50, 49.9), "2s"},
        {2, FrameRate::other(0, 0.3), "2s"}, // a rate that cannot count is 24
        {NAN, FrameRate::fps25, "0s"},
        {1e300, FrameRate::fps25, "0s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FCP::time(c.seconds, c.rate), c.text) << c.seconds << " at " << c.rate.real();
    }
}

TEST(FCP, WritesTheFrameDurationOfEveryRate) {
    struct Case {
        FrameRate rate;
        const char* text;
    };
    // Drop frame changes only how frames are labelled, so each drop-frame rate shares its duration
    // with the plain one. The rate of 0 frames per second falls back to 24, as in the time
    // function.
    const Case cases[]{
        {FrameRate::fps24, "1/24s"},           {FrameRate::fps25, "1/25s"},
        {FrameRate::fps30, "1/30s"},           {FrameRate::fps23_976, "1001/24000s"},
        {FrameRate::fps29_97, "1001/30000s"},  {FrameRate::fps29_97df, "1001/30000s"},
        {FrameRate::fps59_94, "1001/60000s"},  {FrameRate::fps59_94df, "1001/60000s"},
        {FrameRate::other(50, 49.9), "1/50s"}, {FrameRate::other(0, 0.2), "1/24s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FCP::frameDurationString(c.rate), c.text);
    }
}

TEST(FCPXMLWriter, WritesTheThreeClipDay) {
    // Compared character by character, so the uneven indentation belongs to the expectation too.
    // Ids are handed out in order of first use: r1 the format, r2 the first clip, r3 its sound.
    // T001.WAV is declared once and both audio elements refer to r3, with starts of 10 s and 30 s.
    // The clip without sound is a single self-closing element.
    const std::string expected =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.9">
    <resources>
        <format id="r1" name="FFVideoFormat" frameDuration="1/25s" width="3840" height="2160"/>
        <asset id="r2" name="A001.mov" start="0s" duration="10s" format="r1" hasVideo="1">
            <media-rep kind="original-media" src="file:///shoot/Day%203/A001.mov"/>
        </asset>
        <asset id="r3" name="T001.WAV" start="0s" duration="60s" format="r1" hasAudio="1" audioSources="1" audioChannels="2" audioRate="48000">
            <media-rep kind="original-media" src="file:///shoot/Day%203/T001.WAV"/>
        </asset>
        <asset id="r4" name="A002.mov" start="0s" duration="10s" format="r1" hasVideo="1">
            <media-rep kind="original-media" src="file:///shoot/Day%203/A002.mov"/>
        </asset>
        <asset id="r5" name="A003.mov" start="0s" duration="10s" format="r1" hasVideo="1">
            <media-rep kind="original-media" src="file:///shoot/Day%203/A003.mov"/>
        </asset>
    </resources>
    <library>
        <event name="corvessa">
            <project name="corvessa Sync">
                <sequence format="r1" duration="30s" tcStart="0s" tcFormat="NDF" audioLayout="stereo" audioRate="48k">
                    <spine>
            <asset-clip ref="r2" offset="0s" name="A001.mov" duration="10s" format="r1" tcFormat="NDF">
                <audio ref="r3" lane="-1" offset="0s" duration="10s" start="10s" role="dialogue"/>
            </asset-clip>
                <asset-clip ref="r4" offset="10s" name="A002.mov" duration="10s" format="r1" tcFormat="NDF"/>
            <asset-clip ref="r5" offset="20s" name="A003.mov" duration="10s" format="r1" tcFormat="NDF">
                <audio ref="r3" lane="-1" offset="0s" duration="10s" start="30s" role="dialogue"/>
            </asset-clip>
                </spine>
                </sequence>
            </project>
        </event>
    </library>
</fcpxml>)";
    EXPECT_EQ(FCPXMLWriter().fcpxml(threeClipDay(), "corvessa Sync", "corvessa"), expected);
}

TEST(FCPXMLWriter, EveryDocumentIsValid) {
    TestSupport::TemporaryFolder folder;

    SyncResult empty;
    AudioClip late = sound("/day/late.wav", 36005, 30);
    SyncResult tricky;
    // The semicolon makes the label drop frame although the rate passed is plain 29.97; the search
    // for "NDF" further down relies on that.
    tricky.groups.push_back(matched(
        camera("/day/Tom & Jerry <take \"2\">.mov", "10:00:00;00", FrameRate::fps29_97, 10), late));
    tricky.groups.push_back(
        {camera("/day/R&D/it's 100%.mov", "10:00:10:00", FrameRate::fps23_976, 5), {}});
    // File names may hold bytes XML cannot carry: a control character, a
    // byte that is no UTF-8.
    tricky.groups.push_back(
        {camera("/day/bell\a \xff.mov", "10:00:20:00", FrameRate::fps23_976, 5), {}});

    // The null pointer stands for the three-clip day, which is built just below the table; the
    // loop puts it in.
    const std::pair<const char*, const SyncResult*> documents[]{
        {"empty", &empty}, {"three clips", nullptr}, {"tricky names", &tricky}};
    const SyncResult day = threeClipDay();
    for (const auto& [what, result] : documents) {
        const auto file = folder / (std::string(what) + ".fcpxml");
        EXPECT_EQ(FCPXMLWriter().write(result ? *result : day, file, "Day <3> & more"), file);
        // The validator's findings come back as text, and an empty string means it found none.
        EXPECT_EQ(TestSupport::fcpxmlValidationErrors(file), "") << what;
    }

    const auto text = TestSupport::readFile(folder / "tricky names.fcpxml");
    EXPECT_NE(text.find(R"(name="Tom &amp; Jerry &lt;take &quot;2&quot;&gt;.mov")"),
              std::string::npos);
    // Two encodings are applied in turn: first the URL's, turning a space into %20 and a percent
    // sign into %25, then XML's, turning & into &amp;. The apostrophe needs neither.
    EXPECT_NE(text.find(R"(src="file:///day/R&amp;D/it's%20100%25.mov")"), std::string::npos);
    EXPECT_NE(text.find(R"(<project name="Day &lt;3&gt; &amp; more">)"), std::string::npos);
    // XML 1.0 cannot carry the control character 7 even as a reference, so in names such bytes are
    // written as percent codes.
    EXPECT_NE(text.find(R"(name="bell%07 %FF.mov")"), std::string::npos);
    // The first clip's drop-frame rate sets the whole document, later clips too.
    EXPECT_NE(text.find(R"(frameDuration="1001/30000s")"), std::string::npos);
    // Holds for sequence and clips alike, because the text is searched for the letters anywhere.
    EXPECT_EQ(text.find("NDF"), std::string::npos);
    // A sound file that starts 5.036 s after the clip is connected there
    // (151 frames), read from its start, to the clip's end.
    EXPECT_NE(
        text.find(
            R"(<audio ref="r3" lane="-1" offset="151151/30000s" duration="149149/30000s" start="0s" role="dialogue"/>)"),
        std::string::npos)
        << text;
}

TEST(FCPXMLWriter, ConnectsTheSoundWhereItWasRecorded) {
    // A 6 s clip at 10:00:00:00 (25 fps, 150 frames) and one sound file.
    struct Case {
        const char* what;
        // Negative when the sound was already running as the clip began.
        double soundStart; // seconds after the clip's start
        double soundSeconds;
        const char* audio; // the connected sound's offset, duration and start
    };
    // The start is rounded to the nearest frame, the sound's end down to a full one. A lead of 1.5
    // s is 37.5 frames, so 38; a delay of 0.5 s is 12.5, so 13, which leaves 150 - 13 = 137
    // frames. A length of 4.99 s is 124.75 frames and counts as 124; less the 50 before the clip
    // that makes 74. Rounding to 125 would ask for a frame the file does not fully hold.
    const Case cases[]{
        {"1.5 s before: read from under the first frame", -1.5, 60,
         R"(offset="0s" duration="6s" start="38/25s")"},
        {"0.5 s after: connected at its delay", 0.5, 60,
         R"(offset="13/25s" duration="137/25s" start="0s")"},
        {"ends 3 s into the clip", -2, 5, R"(offset="0s" duration="3s" start="2s")"},
        {"lies inside the clip", 1, 2, R"(offset="1s" duration="2s" start="0s")"},
        {"ends on a partial frame", -2, 4.99, R"(offset="0s" duration="74/25s" start="2s")"},
    };
    for (const auto& c : cases) {
        SyncResult result;
        // At 25 fps the label 10:00:00:00 is exactly 36,000 s, so adding soundStart gives the
        // wanted distance from the clip.
        result.groups.push_back(matched(camera("/d/A001.mov", "10:00:00:00", FrameRate::fps25, 6),
                                        sound("/d/T1.WAV", 36000 + c.soundStart, c.soundSeconds)));
        const auto text = FCPXMLWriter().fcpxml(result, "p", "e");
        EXPECT_NE(text.find(std::string(R"(<audio ref="r3" lane="-1" )") + c.audio +
                            R"( role="dialogue"/>)"),
                  std::string::npos)
            << c.what << "\n"
            << text;
        // Checks the timeline as a whole, beyond the one element searched for above.
        EXPECT_EQ(TestSupport::fcpxmlTimelineErrors(text), "") << c.what;
    }

    // A 7.007 s file asked for from 2.002 s under a 6.006 s clip at 23.976:
    // what the file holds from there, 5.005 s.
    SyncResult film;
    // In frames of 1001/24000 s the file holds 168, the sound starts 48 in and the clip lasts 144,
    // so 168 - 48 = 120 are left. 7.007 s must count as the full 168 frames: a product that came
    // out a hair below and was cut to 167 would give 119.
    film.groups.push_back(matched(camera("/d/B001.mov", "10:00:00:00", FrameRate::fps23_976, 6.006),
                                  sound("/d/T2.WAV", 36036 - 2.002, 7.007)));
    EXPECT_NE(
        FCPXMLWriter()
            .fcpxml(film, "p", "e")
            .find(R"(offset="0s" duration="120120/24000s" start="48048/24000s" role="dialogue"/>)"),
        std::string::npos);

    // No whole frame of the sound under the clip: the clip stands alone.
    SyncResult late;
    // The sound begins 5.99 s into the clip, 149.75 frames, which rounds to 150, the clip's very
    // end.
    late.groups.push_back(matched(camera("/d/A001.mov", "10:00:00:00", FrameRate::fps25, 6),
                                  sound("/d/T1.WAV", 36005.99, 60)));
    // The slash is what matters. A clip with connected sound ends its start tag with a bare ">",
    // and in the sequence tag more attributes follow tcFormat.
    EXPECT_NE(FCPXMLWriter().fcpxml(late, "p", "e").find(R"(tcFormat="NDF"/>)"), std::string::npos);
}

TEST(FCPXMLWriter, TheSpineStaysContiguousOnMixedAndTrue60Days) {
    // 1.02 s is 25.5 frames at 25: each clip is 26 frames, and each starts
    // where the one before ends (snapping the running seconds would give 51).
    SyncResult mixed;
    mixed.groups.push_back({camera("/d/A.mov", "10:00:00:00", FrameRate::fps25, 1.02), {}});
    // The odd one out at 23.976 is still measured on the 25 fps grid that the first clip sets, so
    // it takes 26 frames like its neighbours.
    mixed.groups.push_back({camera("/d/B.mov", "10:00:10:00", FrameRate::fps23_976, 1.02), {}});
    mixed.groups.push_back({camera("/d/C.mov", "10:00:20:00", FrameRate::fps25, 1.02), {}});
    const auto text = FCPXMLWriter().fcpxml(mixed, "p", "e");
    for (const char* offset : {R"(offset="0s")", R"(offset="26/25s")", R"(offset="52/25s")"}) {
        EXPECT_NE(text.find(offset), std::string::npos) << offset << "\n" << text;
    }
    // The sum of the clip lengths in frames, 3 x 26 = 78. Snapping the total of 3.06 s would give
    // 77.
    EXPECT_NE(text.find(R"(<sequence format="r1" duration="78/25s")"), std::string::npos);
    EXPECT_EQ(TestSupport::fcpxmlTimelineErrors(text), "");

    // A true 60 fps day is counted at 60, not 59.94.
    const auto sixty = FrameRate::fromFFmpeg("60/1");
    SyncResult day;
    for (const char* label : {"10:00:00:00", "10:00:02:00", "10:00:04:00"}) {
        day.groups.push_back({camera("/d/C.mov", label, sixty, 2.0), {}});
        // Gives the three clips paths of their own, since the line above builds them all with the
        // same one.
        day.groups.back().video.url = std::string("/d/") + label + ".mov";
    }
    const auto sixtyText = FCPXMLWriter().fcpxml(day, "p", "e");
    EXPECT_NE(sixtyText.find(R"(frameDuration="1/60s")"), std::string::npos);
    for (const char* offset : {R"(offset="0s")", R"(offset="2s")", R"(offset="4s")"}) {
        EXPECT_NE(sixtyText.find(offset), std::string::npos) << offset;
    }
    EXPECT_EQ(TestSupport::fcpxmlTimelineErrors(sixtyText), "");
    EXPECT_NE(ALEWriter().ale(day).find("FPS\t60.00\n"), std::string::npos);
}

TEST(FCPXMLWriter, SoundAssetsDeclareTheirOwnLayout) {
    struct Case {
        std::int64_t channels;
        double sampleRate;
        const char* attributes;
    };
    // The channel count and rate come from the sound file, while audioSources stays 1 for a file
    // of many channels. With 0 channels, meaning unknown, the audioChannels attribute is left out
    // and not written as 0; the search string fails if it appears between its neighbours.
    const Case cases[]{
        {1, 48000, R"(hasAudio="1" audioSources="1" audioChannels="1" audioRate="48000")"},
        {2, 48000, R"(hasAudio="1" audioSources="1" audioChannels="2" audioRate="48000")"},
        {4, 48000, R"(hasAudio="1" audioSources="1" audioChannels="4" audioRate="48000")"},
        {8, 96000, R"(hasAudio="1" audioSources="1" audioChannels="8" audioRate="96000")"},
        {0, 44100, R"(hasAudio="1" audioSources="1" audioRate="44100")"},
    };
    for (const auto& c : cases) {
        AudioClip poly = sound("/d/T1.WAV", 35990, 60);
        poly.channels = c.channels;
        poly.sampleRate = c.sampleRate;
        SyncResult result;
        result.groups.push_back(
            matched(camera("/d/A001.mov", "10:00:00:00", FrameRate::fps25, 6), poly));
        EXPECT_NE(FCPXMLWriter().fcpxml(result, "p", "e").find(c.attributes), std::string::npos)
            << c.attributes;
    }
}

TEST(FCPXMLWriter, TheFirstClipWithATimecodeSetsTheDocument) {
    // A file without timecode sorts first (at midnight): it decides nothing.
    VideoClip stray = camera("/d/._A001.MOV", nullptr, FrameRate::fps24, 0);
    // The stray differs from the real clip in frame size as well as rate, so the format line shows
    // which of the two was used for all its values.
    stray.width = 1920;
    stray.height = 1080;
    VideoClip clip = camera("/d/A001.MOV", "10:00:00:00", FrameRate::fps25, 4);
    clip.width = 320;
    clip.height = 180;
    SyncResult result;
    result.groups.push_back({stray, {}});
    result.groups.push_back({clip, {}});
    EXPECT_NE(
        FCPXMLWriter()
            .fcpxml(result, "p", "e")
            .find(
                R"(<format id="r1" name="FFVideoFormat" frameDuration="1/25s" width="320" height="180"/>)"),
        std::string::npos);
    // Both writers must settle on the same rate for the same day.
    EXPECT_NE(ALEWriter().ale(result).find("FPS\t25.00\n"), std::string::npos);

    // With no timecode anywhere, the first clip's rate stands.
    result.groups.pop_back();
    // Only the stray is left after the removal, so its 24 fps applies for want of anything better.
    EXPECT_NE(FCPXMLWriter().fcpxml(result, "p", "e").find(R"(frameDuration="1/24s")"),
              std::string::npos);
}

TEST(FCPXMLWriter, AnEmptyResultIsAnEmptyTimelineAt24) {
    // The empty braces are a result with no groups. Rate and frame size then have no clip to come
    // from and take the defaults 24 and 1920 x 1080.
    const auto text = FCPXMLWriter().fcpxml({}, "p", "e");
    EXPECT_NE(
        text.find(
            R"(<format id="r1" name="FFVideoFormat" frameDuration="1/24s" width="1920" height="1080"/>)"),
        std::string::npos);
    EXPECT_NE(text.find(R"(<sequence format="r1" duration="0s" tcStart="0s" tcFormat="NDF")"),
              std::string::npos);
    EXPECT_NE(text.find("                    <spine>\n                </spine>\n"),
              std::string::npos);
    // The space after the word keeps "<asset-clip" from matching; the missing clips are covered by
    // the empty spine above.
    EXPECT_EQ(text.find("<asset "), std::string::npos);
    EXPECT_EQ(text.back(), '>') << "no line feed after the last line";
}

TEST(FCPXMLWriter, ReplacesAFileAndReportsAFolderThatIsNotThere) {
    TestSupport::TemporaryFolder folder;
    const auto file = folder / "Day 3.fcpxml";
    // Far longer than the export, so if the old file were merely written over from its start, the
    // rest of the x's would show in the comparison.
    TestSupport::writeFile(file, std::string(100000, 'x'));
    // The event name is not given here, and the comparison below shows that it defaults to
    // "corvessa".
    FCPXMLWriter().write(threeClipDay(), file, "corvessa Sync");
    EXPECT_EQ(TestSupport::readFile(file),
              FCPXMLWriter().fcpxml(threeClipDay(), "corvessa Sync", "corvessa"));
    // A missing parent folder is reported and not created.
    EXPECT_THROW(FCPXMLWriter().write(threeClipDay(), folder / "missing" / "x.fcpxml", "p"),
                 FileSystemError);
}

TEST(ALEWriter, WritesTheThreeClipDay) {
    // End is Start plus the duration, and Sound TC is the sound file's own start, 35,990 s, as a
    // label at 25 fps. The row without sound keeps its five empty columns: all rows have eight
    // tabs, so the values stay under their headings.
    const std::string expected =
        "Heading\n"
        "FIELD_DELIM\tTABS\n"
        "VIDEO_FORMAT\t1080\n"
        "AUDIO_FORMAT\t48kHz\n"
        "FPS\t25.00\n"
        "\n"
        "Column\n"
        "Name\tTracks\tStart\tEnd\tTape\tScene\tTake\tSound Roll\tSound TC\n"
        "\n"
        "Data\n"
        "A001.mov\tV\t10:00:00:00\t10:00:10:00\tT01\t12A\t3\tT001.WAV\t09:59:50:00\n"
        "A002.mov\tV\t10:00:10:00\t10:00:20:00\t\t\t\t\t\n"
        "A003.mov\tV\t10:00:20:00\t10:00:30:00\tT01\t12A\t3\tT001.WAV\t09:59:50:00\n";
    EXPECT_EQ(ALEWriter().ale(threeClipDay()), expected);
}

TEST(ALEWriter, RowsAtOtherRatesAndWithoutTimecode) {
    struct Case {
        const char* what;
        VideoClip clip;
        std::string row;
    };
    // The duration is laid onto the frame count, not onto the label. For 23.976, 1.5 s is 35.96
    // frames, so 36, which the label shows as 1 second and 12 frames. For drop frame, 00:00:59;28
    // is frame 1798, and 10 s add 300 to make 2098. Two labels are skipped at the minute, so that
    // frame reads 00:01:10;00.
    VideoClip untimed = camera("/d/B001.mov", nullptr, FrameRate::fps25, 10);
    VideoClip lateUntimed = untimed;
    // Without a timecode the labels are made from seconds: the half second is 12.5 frames and
    // rounds to 13.
    lateUntimed.startSeconds = 3600.5;
    VideoClip film = camera("/d/C001.mov", "01:00:00:00", FrameRate::fps23_976, 1.5);
    VideoClip dropFrame = camera("/d/D001.mov", "00:00:59;28", FrameRate::fps29_97, 10);
    const Case cases[]{
        {"no timecode: from midnight", untimed, "B001.mov\tV\t00:00:00:00\t00:00:10:00"},
        {"no timecode, placed by seconds", lateUntimed, "B001.mov\tV\t01:00:00:13\t01:00:10:13"},
        {"23.976: the label counts 24", film, "C001.mov\tV\t01:00:00:00\t01:00:01:12"},
        {"drop frame over the minute", dropFrame, "D001.mov\tV\t00:00:59;28\t00:01:10;00"},
    };
    for (const auto& c : cases) {
        SyncResult result;
        result.groups.push_back({c.clip, {}});
        const auto text = ALEWriter().ale(result);
        // Starting the search at "Data" pins the row as the first one, and the tabs and line feed
        // after it pin the five empty sound columns.
        EXPECT_NE(text.find("Data\n" + c.row + "\t\t\t\t\t\n"), std::string::npos) << c.what << "\n"
                                                                                   << text;
    }

    SyncResult film24;
    film24.groups.push_back({film, {}});
    EXPECT_NE(ALEWriter().ale(film24).find("FPS\t23.98\n"), std::string::npos);
    EXPECT_NE(ALEWriter().ale({}).find("FPS\t24.00\n"), std::string::npos);
    // The heading is complete even without clips, and no blank row follows it.
    EXPECT_TRUE(ALEWriter().ale({}).ends_with("Data\n"));
}

TEST(ALEWriter, KeepsEveryRowOnOneLine) {
    AudioClip roll = sound("/d/T\t1.WAV", 0, 60);
    // Tabs and line breaks are the format's own separators, so one inside a value would shift the
    // columns or split the row. They are replaced one for one and not collapsed: "3\r\n" becomes a
    // 3 and two spaces.
    roll.scene = "12\nA";
    roll.take = "3\r\n";
    SyncResult result;
    result.groups.push_back(
        matched(camera("/d/A\n1.mov", "00:00:00:00", FrameRate::fps25, 10), roll));
    const auto text = ALEWriter().ale(result);
    EXPECT_TRUE(text.ends_with(
        "Data\nA 1.mov\tV\t00:00:00:00\t00:00:10:00\t\t12 A\t3  \tT 1.WAV\t00:00:00:00\n"))
        << text;
}

TEST(ALEWriter, WritesPointsUnderADecimalCommaLocale) {
    TestSupport::TemporaryFolder folder;
    // Where the system cannot provide such a locale the test is skipped, as there would be nothing
    // to tell a comma from a point.
    if (!TestSupport::selectDecimalCommaLocale(folder)) {
        GTEST_SKIP() << "no decimal-comma locale can be built here";
    }
    SyncResult result;
    result.groups.push_back({camera("/d/A.mov", "00:00:00:00", FrameRate::fps29_97, 1), {}});
    // Must run while the locale is still selected; number formatting that follows it would write
    // 29,97.
    const auto text = ALEWriter().ale(result);
    // The locale belongs to the whole process, so it is put back before the check and the tests
    // that follow run under "C" again.
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(text.find("FPS\t29.97\n"), std::string::npos);
}

TEST(ALEWriter, ReplacesAFileAndReportsAFolderThatIsNotThere) {
    TestSupport::TemporaryFolder folder;
    const auto file = folder / "Day 3.ale";
    // As with the FCPXML file, the old contents are longer than the new, so a leftover tail would
    // be noticed.
    TestSupport::writeFile(file, std::string(100000, 'x'));
    EXPECT_EQ(ALEWriter().write(threeClipDay(), file), file);
    EXPECT_EQ(TestSupport::readFile(file), ALEWriter().ale(threeClipDay()));
    EXPECT_THROW(ALEWriter().write(threeClipDay(), folder / "missing" / "x.ale"), FileSystemError);
}

TEST(EditorialWriters, AWriteCutOffKeepsTheEarlierFileAndLeavesNoHalfFile) {
    struct Case {
        const char* name;
        // Gives the two writers one shape, though FCPXMLWriter also wants a project name.
        std::function<void(const std::filesystem::path&)> write;
    };
    const Case cases[]{
        {"Day 3.fcpxml",
         [](const auto& file) {
             FCPXMLWriter().write(threeClipDay(), file, "corvessa Sync");
         }},
        {"Day 3.ale",
         [](const auto& file) {
             ALEWriter().write(threeClipDay(), file);
         }},
    };
    // The document has to exceed the limit below, otherwise the write would succeed and the test
    // would prove nothing. The FCPXML of the same day is much longer.
    ASSERT_GT(ALEWriter().ale(threeClipDay()).size(), 200u);
    for (const auto& c : cases) {
        TestSupport::TemporaryFolder folder;
        const auto file = folder / c.name;
        // Written before the limit applies. Its survival shows that the target is not truncated or
        // written in place while the new export is still incomplete.
        TestSupport::writeFile(file, "the earlier export");
        // The callback yields "written" only if the writer returned. A failure arrives as text
        // starting with "error: ", and the message has to name the file the caller asked for, not
        // one the writer used on the way.
        const auto outcome = TestSupport::withFileSizeLimit(200, [&] {
            c.write(file);
            return std::string("written");
        });
        EXPECT_EQ(outcome, "error: File too large: " + file.string()) << c.name;
        EXPECT_EQ(TestSupport::readFile(file), "the earlier export") << c.name;
        // Counts the entries in the folder: one is the earlier export, a second would be an
        // abandoned partial file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name << ": no partial file is left beside it";
    }
}
