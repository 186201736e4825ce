/*
 * Builds small WAVE files chunk by chunk, reads them back with BWFReader and compares the clip it
 * returns with values worked out by hand. The first tests cover the timing chunks and the iXML
 * metadata, including order, repeats, short bodies and false sizes. Others pin which error type
 * belongs to which failure, and call parseIXML directly on text without a file around it. The last
 * one reads a file written by ffmpeg, so that the reader is not checked against the helpers' idea
 * of the format alone.
 */
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Sync/BWFReader.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WAVFiles.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace DITKit;
namespace WAV = TestSupport::WAV;

namespace {

// Rows give rate, start and length. The last two fields default to a stereo file with a time
// reference, so a row names them only where it differs.
struct Expected {
    double sampleRate;
    double startSeconds;
    double duration;
    std::int64_t channels = 2;
    // Kept apart from startSeconds because a start of 0 is ambiguous: a bext that says midnight
    // gives 0 and true, a file without a usable bext gives 0 and false.
    bool timed = true;
};

} // namespace

TEST(BWFReader, ReadsTheTimeOfDayAndLengthFromTheChunks) {
    const std::string fmt48Stereo = WAV::chunk("fmt ", WAV::fmtBody(48000, 2, 16));
    // The time reference counts samples since midnight: 172,800,000 / 48,000 = 3600 s. The same
    // chunk under a 24,000 Hz fmt therefore means 7200 s, as the row with two fmt chunks expects.
    const std::string oneHour = WAV::chunk("bext", WAV::bextBody(172'800'000));
    // 2,880,000 bytes of 16-bit stereo are 15 s.
    const std::string fifteenSeconds = WAV::chunk("data", std::string(2'880'000, '\0'));
    // The header promises 2,880,000 bytes but no body follows. Whatever chunk is put after it lies
    // inside the promised range and is not seen as a chunk.
    const std::string declaredFifteen = WAV::chunkDeclaring("data", 2'880'000, "");
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        Expected expected;
    };
    // Length is data bytes / block align / rate, using the bytes present: 96,000 / 4 / 48,000 =
    // 0.5 s for the cut file. Fields of a short fmt are taken one by one. In the 7-byte body
    // "1234567", bytes 2 and 3 are '3' and '4', little-endian 0x3433 channels, while the rate
    // lacks its fourth byte and becomes 0, which makes start and length 0 as well instead of
    // dividing by zero. With 13 bytes the rate is whole but the block align is not, so only the
    // length is lost.
    const Case cases[]{
        {"a recorder's file", {fmt48Stereo, oneHour, fifteenSeconds}, {48000, 3600, 15}},
        {"chunks in another order",
         {WAV::chunk("data", std::string(192000, '\0')), oneHour, fmt48Stereo},
         {48000, 3600, 1}},
        {"a declared size hides what follows, and counts only what is there",
         {declaredFifteen, oneHour},
         {48000, 0, 0, 0, false}},
        {"a file cut short counts the samples it holds",
         {fmt48Stereo, oneHour, WAV::chunkDeclaring("data", 2'880'000, std::string(96000, '\0'))},
         {48000, 3600, 0.5}},
        {"no fmt: 48000, no block align", {oneHour, fifteenSeconds}, {48000, 3600, 0, 0}},
        {"fmt of 7 bytes: rate 0",
         {WAV::chunk("fmt ", "1234567"), oneHour, fifteenSeconds},
         {0, 0, 0, 0x3433}},
        {"fmt of 13 bytes: no block align",
         {WAV::chunk("fmt ", WAV::fmtBody(48000, 2, 16).substr(0, 13)), oneHour, fifteenSeconds},
         {48000, 3600, 0}},
        {"96 kHz mono 24-bit",
         {WAV::chunk("fmt ", WAV::fmtBody(96000, 1, 24)), WAV::chunk("bext", WAV::bextBody(96000)),
          WAV::chunk("data", std::string(288000, '\0'))},
         {96000, 1, 1, 1}},
        {"8 channels",
         {WAV::chunk("fmt ", WAV::fmtBody(48000, 8, 24)), oneHour,
          WAV::chunk("data", std::string(48000 * 8 * 3, '\0'))},
         {48000, 3600, 1, 8}},
        {"no bext: no time reference", {fmt48Stereo, fifteenSeconds}, {48000, 0, 15, 2, false}},
        {"bext of 345 bytes is ignored",
         {fmt48Stereo, WAV::chunk("bext", WAV::bextBody(172'800'000).substr(0, 345)),
          fifteenSeconds},
         {48000, 0, 15, 2, false}},
        {"a bext at midnight is a time",
         {fmt48Stereo, WAV::chunk("bext", WAV::bextBody(0)), fifteenSeconds},
         {48000, 0, 15}},
        {"a short later bext keeps the earlier",
         {fmt48Stereo, oneHour, WAV::chunk("bext", WAV::bextBody(480000).substr(0, 345)),
          fifteenSeconds},
         {48000, 3600, 15}},
        {"a full later bext replaces it",
         {fmt48Stereo, oneHour, WAV::chunk("bext", WAV::bextBody(480000)), fifteenSeconds},
         {48000, 10, 15}},
        {"the high word counts",
         {fmt48Stereo, WAV::chunk("bext", WAV::bextBody((std::uint64_t{1} << 32) + 48000)),
          fifteenSeconds},
         {48000, (4294967296.0 + 48000) / 48000, 15}},
        {"an odd chunk's pad byte before data",
         {fmt48Stereo, WAV::chunk("iXML", std::string(1001, ' ')), oneHour, fifteenSeconds},
         {48000, 3600, 15}},
        {"no data: no length", {fmt48Stereo, oneHour}, {48000, 3600, 0}},
        {"a later fmt replaces the earlier",
         {fmt48Stereo, WAV::chunk("fmt ", WAV::fmtBody(24000, 2, 16)), oneHour, fifteenSeconds},
         {24000, 7200, 30}},
        {"a chunk declaring 4 GiB in a small file ends the walk",
         {fmt48Stereo, oneHour, fifteenSeconds, WAV::chunkDeclaring("iXML", 0xFFFFFFFF, "<SCENE>")},
         {48000, 3600, 15}},
    };
    TestSupport::TemporaryFolder folder;
    // The rows share one path, so a file has to be written before the read of its own row. The
    // label streamed into the checks tells which row failed.
    for (const auto& c : cases) {
        const auto path = folder / "take.wav";
        TestSupport::writeFile(path, WAV::file(c.chunks));
        const auto clip = BWFReader().read(path);
        EXPECT_EQ(clip.url, path) << c.what;
        EXPECT_DOUBLE_EQ(clip.sampleRate, c.expected.sampleRate) << c.what;
        // Compares within a few units in the last place, which the row with the high word needs:
        // (4,294,967,296 + 48,000) / 48,000 is no whole number.
        EXPECT_DOUBLE_EQ(clip.startSeconds, c.expected.startSeconds) << c.what;
        EXPECT_DOUBLE_EQ(clip.duration, c.expected.duration) << c.what;
        EXPECT_EQ(clip.channels, c.expected.channels) << c.what;
        EXPECT_EQ(clip.hasTimeReference, c.expected.timed) << c.what;
    }
}

TEST(BWFReader, TakesSceneTakeTapeNoteAndTracksFromIXML) {
    const std::string fmt = WAV::chunk("fmt ", WAV::fmtBody(48000, 2, 16));
    // The NOTE is appended behind the text that ixmlDocument returns, so it has to be found there
    // too. Its line feed must survive, since only the ends of a value are trimmed.
    const std::string ixml =
        WAV::ixmlDocument("12A", "3", "T01", {"Boom", "Lav 1"}) + "<NOTE>wild\nline</NOTE>";
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::optional<std::string> scene;
        std::vector<std::string> tracks;
    };
    // Two spellings of the chunk id count, iXML and ixml; the match is not a general
    // case-insensitive one. A later chunk replaces the earlier as a whole: after
    // "<SCENE>14</SCENE>" the track names of the first are gone, not merged. The limit is
    // inclusive: a body padded to exactly 1,048,576 bytes is read, while one of 17 + 1,048,576
    // bytes is passed over and leaves the earlier metadata standing.
    const Case cases[]{
        {"iXML", {fmt, WAV::chunk("iXML", ixml)}, "12A", {"Boom", "Lav 1"}},
        {"written ixml", {fmt, WAV::chunk("ixml", ixml)}, "12A", {"Boom", "Lav 1"}},
        {"written IXML is another chunk", {fmt, WAV::chunk("IXML", ixml)}, std::nullopt, {}},
        {"the second of two",
         {WAV::chunk("iXML", ixml), fmt, WAV::chunk("iXML", "<SCENE>14</SCENE>")},
         "14",
         {}},
        {"none", {fmt}, std::nullopt, {}},
        {"one of 1 MiB is read",
         {fmt, WAV::chunk("iXML", ixml + std::string((1 << 20) - ixml.size(), ' '))},
         "12A",
         {"Boom", "Lav 1"}},
        {"a larger one is skipped",
         {fmt, WAV::chunk("iXML", ixml),
          WAV::chunk("iXML", "<SCENE>14</SCENE>" + std::string(1 << 20, ' '))},
         "12A",
         {"Boom", "Lav 1"}},
    };
    TestSupport::TemporaryFolder folder;
    for (const auto& c : cases) {
        const auto path = folder / "take.bwf";
        TestSupport::writeFile(path, WAV::file(c.chunks));
        const auto clip = BWFReader().read(path);
        EXPECT_EQ(clip.scene, c.scene) << c.what;
        EXPECT_EQ(clip.trackNames, c.tracks) << c.what;
        // Take, tape and note are compared just where the full document is the one in force; the
        // other rows have a different scene or none.
        if (c.scene == "12A") {
            EXPECT_EQ(clip.take, "3") << c.what;
            EXPECT_EQ(clip.tape, "T01") << c.what;
            EXPECT_EQ(clip.note, "wild\nline") << c.what;
        }
    }
}

TEST(BWFReader, AHugeIXMLSizeCostsNoMemory) {
    // A damaged 512 MiB sound file (sparse here) whose iXML chunk claims
    // nearly all of it; the recording after it is still found.
    const std::uint32_t claimed = 512u << 20;
    // The iXML body must stay the last thing in head, and its text is 16 bytes long; the resize
    // below counts on both.
    const std::string head = WAV::file({WAV::chunk("fmt ", WAV::fmtBody(48000, 2, 16)),
                                        WAV::chunk("bext", WAV::bextBody(172'800'000)),
                                        WAV::chunkDeclaring("iXML", claimed, "<SCENE>1</SCENE>")});
    const std::string data = WAV::chunk("data", std::string(192000, '\0'));
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "damaged.wav";
    TestSupport::writeFile(path, head);
    // The body begins at head.size() - 16, so this length gives it exactly the claimed 536,870,912
    // bytes. The number is even, so no pad byte is due and the data chunk appended next starts
    // where the walk expects a header.
    std::filesystem::resize_file(path, head.size() - 16 + claimed);
    {
        // Opening for input as well as output keeps the contents; output alone would truncate the
        // file. The enclosing block closes the stream, so the data chunk has reached the file
        // before the reader opens it.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0, std::ios::end);
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
    }

    // The limit of 128 MiB is a quarter of the claimed size, so loading the chunk whole cannot
    // succeed. The callback packs its findings into one string, which is compared after the
    // limited run: 192,000 bytes of 16-bit stereo make 1 s, and the oversized iXML gives no scene.
    const auto answer = TestSupport::withMemoryLimit(128u << 20, [&] {
        const auto clip = BWFReader().read(path);
        return std::to_string(clip.startSeconds) + " " + std::to_string(clip.duration) + " " +
               clip.scene.value_or("no scene");
    });
    EXPECT_EQ(answer, "3600.000000 1.000000 no scene");
}

TEST(BWFReader, RefusesWhatIsNoRIFFWaveFile) {
    const std::string wave = WAV::file({WAV::chunk("fmt ", WAV::fmtBody(48000, 2, 16))});
    // A header takes 12 bytes: the id, a 4-byte size and the form. The rows spoil one part at a
    // time, starting from a file that is otherwise well formed; 11 bytes is one too few.
    const std::pair<const char*, std::string> files[]{
        {"empty", ""},
        {"11 bytes", wave.substr(0, 11)},
        {"big-endian RIFX", "RIFX" + wave.substr(4)},
        {"RF64", "RF64" + wave.substr(4)},
        {"RIFF of another form", wave.substr(0, 8) + "AVI " + wave.substr(12)},
        {"riff in lower case", "riff" + wave.substr(4)},
    };
    TestSupport::TemporaryFolder folder;
    for (const auto& [what, bytes] : files) {
        const auto path = folder / "take.wav";
        TestSupport::writeFile(path, bytes);
        try {
            BWFReader().read(path);
            // Reached only if read returned normally. The failure is recorded without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << what << " was read";
        } catch (const BWFReader::BWFError& error) {
            EXPECT_EQ(error.kind(), BWFError::Case::notRIFF) << what;
            EXPECT_STREQ(error.what(), "Not a RIFF/WAVE file.") << what;
        }
    }
    EXPECT_STREQ(BWFError::unreadable("no data chunk").what(), "Could not read WAV: no data chunk");
}

// Trouble with the path itself keeps its own error type and is not turned into a BWFError: a
// missing file, a folder given as the file, and a path that leads through an ordinary file.
TEST(BWFReader, PassesTheFileSystemsErrorsOn) {
    TestSupport::TemporaryFolder folder;
    EXPECT_THROW(BWFReader().read(folder / "missing.wav"), FileSystemError);
    EXPECT_THROW(BWFReader().read(folder.path()), FileSystemError);
    TestSupport::writeFile(folder / "file", "x");
    EXPECT_THROW(BWFReader().read(folder / "file" / "under.wav"), FileSystemError);
}

TEST(BWFReader, ParsesIXMLTextsAsTheRecordersWriteThem) {
    struct Case {
        const char* what;
        std::string text;
        BWFReader::IXML expected;
    };
    // Expected values stand in the order scene, take, tape, note, tracks. An element runs from its
    // start tag to the nearest end tag, whatever lies between, so "<NAME><NAME>Boom</NAME>" yields
    // "<NAME>Boom". A value that is blank after trimming counts as absent, which is why empty
    // elements compare equal to a default IXML. Within one text the first element wins, the
    // reverse of the rule for whole chunks. An unclosed element is dropped without hiding the ones
    // after it.
    const Case cases[]{
        {"spaces around", "<SCENE>  12A \n</SCENE>", {"12A", {}, {}, {}, {}}},
        {"lower-case tags", "<scene>12A</Scene><take>7</TAKE>", {"12A", "7", {}, {}, {}}},
        {"empty element", "<SCENE></SCENE><TAKE> </TAKE>", {}},
        {"references stay", "<NOTE>Tom &amp; Jerry</NOTE>", {{}, {}, {}, "Tom &amp; Jerry", {}}},
        {"across lines", "<NOTE>first\r\nsecond</NOTE>", {{}, {}, {}, "first\r\nsecond", {}}},
        {"markup inside stays", "<TAPE><b>T1</b></TAPE>", {{}, {}, "<b>T1</b>", {}, {}}},
        {"first element wins", "<SCENE>1</SCENE><SCENE>2</SCENE>", {"1", {}, {}, {}, {}}},
        {"blank names dropped",
         "<NAME>Boom</NAME><NAME> </NAME><x><NAME>Lav 1</NAME></x>",
         {{}, {}, {}, {}, {"Boom", "Lav 1"}}},
        {"a start tag inside", "<NAME><NAME>Boom</NAME>", {{}, {}, {}, {}, {"<NAME>Boom"}}},
        {"attributes are no match", "<SCENE id=\"1\">12A</SCENE>", {}},
        {"unclosed", "<SCENE>12A<TAKE>3</TAKE>", {{}, "3", {}, {}, {}}},
        {"Unicode white space trimmed",
         "<SCENE>\u00A0\u2003 12A\u2028</SCENE>",
         {"12A", {}, {}, {}, {}}},
        {"no text", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BWFReader::parseIXML(c.text), c.expected) << c.what;
    }
}

TEST(BWFReader, LargeOrBrokenIXMLCostsOnePass) {
    // An unclosed element of 50 KB, then a huge run of start tags.
    EXPECT_EQ(BWFReader::parseIXML("<NAME>" + std::string(50000, 'a')), BWFReader::IXML{});
    std::string starts;
    // 20,000 start tags with no end tag: a parser that searched to the end of the text again for
    // each of them would do quadratic work.
    for (int i = 0; i < 20000; ++i) {
        starts += "<NAME>";
    }
    EXPECT_TRUE(BWFReader::parseIXML(starts).tracks.empty());

    TestSupport::TemporaryFolder folder;
    const auto path = folder / "broken.wav";
    // Two bytes that are invalid UTF-8 become one U+FFFD apiece and the rest of the value is kept.
    // The space before the 4 also ends the hex escape, which would otherwise take in the digit.
    // The file has no fmt chunk, and the scene is read all the same.
    TestSupport::writeFile(path, WAV::file({WAV::chunk("iXML", "<SCENE>\xff\xfe 4</SCENE>")}));
    EXPECT_EQ(BWFReader().read(path).scene, "\uFFFD\uFFFD 4");
}

TEST(BWFReader, ReadsABroadcastWAVThatFfmpegWrote) {
    // The test depends on a tool at a fixed path, so its absence skips the test and does not fail
    // it.
    if (!std::filesystem::exists("/usr/bin/ffmpeg")) {
        GTEST_SKIP() << "no ffmpeg";
    }
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "T001.WAV";
    TestSupport::runTool("/usr/bin/ffmpeg",
                         {"-v", "error", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t",
                          "2", "-c:a", "pcm_s24le", "-write_bext", "1", "-metadata",
                          "time_reference=1728000000", path.string()});
    const auto clip = BWFReader().read(path);
    EXPECT_DOUBLE_EQ(clip.sampleRate, 48000);
    // 1,728,000,000 samples / 48,000 = 36,000 s, which is 10:00:00.
    EXPECT_DOUBLE_EQ(clip.startSeconds, 36000);
    EXPECT_DOUBLE_EQ(clip.duration, 2);
}
