/*
 * Builds media files with known damage in temporary folders and checks how ClipDoctor and
 * WAVLayout judge and repair them. The files are written byte by byte or made with ffmpeg and cut
 * at a chosen offset, so expected sizes can be worked out from the fixture. The usual path is a
 * scan or diagnosis, then a ClipReport handed to repair with an optional reference clip and an
 * output folder, then checks on the RepairOutcome and the files on disk. Failed repairs must come
 * back as outcomes, whereas WAVLayout::read throws BWFError. Repairs into one folder compete for
 * file names, so their order shapes the expected outputs.
 */
#include "BoxBytes.h"
#include "DITKit/Recovery/ClipDoctor.h"
#include "DITKit/Recovery/WAVLayout.h"
#include "MediaFixtures.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WAVFiles.h"

#include <gtest/gtest.h>

#include <map>

using namespace DITKit;
using namespace BoxBytes;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& file) {
    return TestSupport::readFile(file);
}

/// A WAVE file written byte by byte: 8-bit mono at 8 kHz with `data`
/// as its sound, declared sizes as given, and `after` behind the data chunk.
std::string wave(const std::string& data, std::uint32_t dataSize, std::int64_t riffSize = -1,
                 const std::string& after = "") {
    // The byte rate is 8000, so sound length is bytes divided by 8000: the 12000 bytes of
    // stale.wav further down give 1.5 s.
    const std::string fmt =
        "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
    // With 100 bytes of sound the body is 4 + 24 + 8 + 100 = 136 bytes and the file 144. The
    // fixtures that pass a RIFF size of 36 declare 4 + 24 + 8, the value that fits a file with no
    // sound in it. No pad byte is added for odd data, so the caller must supply it through
    // `after`.
    std::string body = "WAVE" + fmt + "data" + le32(dataSize) + data + after;
    // A negative size asks for the true one; any other value is written as given, even if it is
    // wrong.
    const auto riff = riffSize < 0 ? std::uint32_t(body.size()) : std::uint32_t(riffSize);
    return "RIFF" + le32(riff) + body;
}

/// A ProRes + PCM clip with its index in front, cut to `fraction` of its size.
void cutFastStartClip(const fs::path& path, int soundTracks) {
    // The whole clip sits beside the cut one and keeps its extension, from which ffmpeg picks the
    // container.
    const fs::path whole = path.parent_path() / ("whole-" + path.filename().string());
    std::vector<std::string> arguments{"-f", "lavfi", "-i",   "testsrc=size=320x240:rate=25",
                                       "-f", "lavfi", "-i",   "sine=sample_rate=48000",
                                       "-t", "2",     "-map", "0:v"};
    // Each pass maps the same sine input again, so the sound tracks have equal content and only
    // their number differs. The count matters to the repair test: one track is expected to take
    // the index rebuild, two the remux.
    for (int track = 0; track < soundTracks; ++track) {
        arguments.insert(arguments.end(), {"-map", "1:a"});
    }
    // faststart moves the index ahead of the media, so cutting the end loses frames and sound but
    // keeps an index that still describes the full clip.
    arguments.insert(arguments.end(), {"-c:v", "prores_ks", "-profile:v", "0", "-c:a", "pcm_s16le",
                                       "-movflags", "+faststart", whole.string()});
    MediaFixtures::ffmpeg(arguments);
    // Multiplying before dividing keeps the integer arithmetic exact to the byte; 7 / 10 on its
    // own would be 0.
    MediaFixtures::copyPrefix(whole, path, std::int64_t(fs::file_size(whole)) * 7 / 10);
    // Callers put these clips in the folder they scan, where a leftover whole clip would show up
    // as an extra report.
    fs::remove(whole);
}

} // namespace

// Offsets count from the start of the file. In the first case the RIFF header takes 12 bytes, fmt
// 24 and the odd chunk 8 + 3 + 1, so the data chunk starts at 48, its size field at 52 and its
// sound at 56. Without the pad byte in the walk, the reader would look for the next chunk at 47
// and miss it. The declared RIFF size of 99 does not match the file, yet it is returned as it
// stands.
TEST(WAVLayout, TheChunksUpToTheDataChunkOrTheSoundFileReadersError) {
    TestSupport::TemporaryFolder folder;
    const std::string fmt =
        "fmt " + le32(16) + le16(1) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16);
    const struct {
        const char* name;
        std::string bytes;
        std::optional<WAVLayout> layout;
        const char* error;
    } cases[] = {
        {"fmt, an odd chunk and its pad byte, then data",
         "RIFF" + le32(99) + "WAVE" + fmt + "odd " + le32(3) + "abc" + std::string(1, '\0') +
             "data" + le32(8) + "12345678",
         WAVLayout{99, 8, 52, 56, 44100, 4}, ""},
        {"no fmt: 48000 Hz and no block align", "RIFF" + le32(12) + "WAVEdata" + le32(0),
         WAVLayout{12, 0, 16, 20, 48000, 0}, ""},
        {"no data chunk", "RIFF" + le32(4) + "WAVE" + fmt, std::nullopt,
         "Could not read WAV: no data chunk"},
        {"a chunk declared past the end", "RIFF" + le32(4) + "WAVEjunk" + le32(4000000000u),
         std::nullopt, "Could not read WAV: no data chunk"},
        {"RF64", "RF64" + le32(0) + "WAVEdata" + le32(0), std::nullopt, "Not a RIFF/WAVE file."},
        {"shorter than a header", "RIFF", std::nullopt, "Not a RIFF/WAVE file."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const fs::path file = folder / "take.wav";
        TestSupport::writeFile(file, each.bytes);
        try {
            const WAVLayout layout = WAVLayout::read(file);
            // If a file that should be refused is read after all, this stops the test before the
            // missing layout is dereferenced below.
            ASSERT_TRUE(each.layout.has_value());
            EXPECT_EQ(layout.riffSize, each.layout->riffSize);
            EXPECT_EQ(layout.dataSize, each.layout->dataSize);
            EXPECT_EQ(layout.dataSizeOffset, each.layout->dataSizeOffset);
            EXPECT_EQ(layout.dataStart, each.layout->dataStart);
            EXPECT_EQ(layout.sampleRate, each.layout->sampleRate);
            EXPECT_EQ(layout.blockAlign, each.layout->blockAlign);
        } catch (const BWFError& error) {
            // The opposite slip, an error for a file that should have a layout, is caught here.
            EXPECT_FALSE(each.layout.has_value());
            EXPECT_EQ(std::string(error.what()), each.error);
        }
    }
}

// The letters at the front of the names fix the order in which reports are expected. The card
// mixes healthy, damaged and unreadable files with entries that must not be reported at all, and
// one scan is compared with the whole list.
TEST(ClipDoctor, DiagnosesEveryMediaFileOfAFolderFromItsStructure) {
    TestSupport::TemporaryFolder folder;
    const fs::path card = folder / "card";
    MediaFixtures::proResClip(card / "A_healthy.mov", 1);
    fs::copy_file(card / "A_healthy.mov", card / "B_CAPS.MOV");
    // The offsets come from the healthy clip, because C_noindex.mov is cut exactly at moov. What
    // remains after mdat's 8-byte header is moov - mdat - 8 bytes of media, the figure expected in
    // its diagnosis.
    const auto moov = MediaFixtures::topLevelOffset(card / "A_healthy.mov", "moov");
    const auto mdat = MediaFixtures::topLevelOffset(card / "A_healthy.mov", "mdat");
    MediaFixtures::copyPrefix(card / "A_healthy.mov", card / "C_noindex.mov", moov);
    cutFastStartClip(card / "D_cut.mov", 1);
    MediaFixtures::mxfClip(card / "E_healthy.mxf", 1);
    const auto mxfSize = std::int64_t(fs::file_size(card / "E_healthy.mxf"));
    MediaFixtures::copyPrefix(card / "E_healthy.mxf", card / "F_cut.mxf", mxfSize / 2);
    // Declares 0 bytes of sound while 100 follow, so the diagnosis must carry the pair 0 and 100.
    TestSupport::writeFile(card / "G_stale.wav", wave(std::string(100, 'a'), 0, 36));
    // Three bytes of sound need a pad byte. The declared size stays 3, and the extra zero must not
    // be taken for unclaimed sound.
    TestSupport::writeFile(card / "H_odd.wav", wave("abc", 3, -1, std::string(1, '\0')));
    // The 12 bytes after the sound form a chunk of their own, so a data size that stops short of
    // the end of the file is still right.
    TestSupport::writeFile(card / "I_tail.wav", wave("abcd", 4, -1, "LIST" + le32(4) + "INFO"));
    TestSupport::writeFile(card / "J_empty.mov", "");
    TestSupport::writeFile(card / "K_garbage.mov", std::string(64, '\x90'));
    // This clip and the next differ in whether an mdat exists: an empty one and none at all give
    // different reasons.
    TestSupport::writeFile(card / "L_emptymdat.mov", box("ftyp", "qt  ") + box("mdat"));
    TestSupport::writeFile(card / "M_nomedia.mov", box("ftyp", "qt  ") + box("free", "x"));
    TestSupport::writeFile(card / "N_text.wav", "just words");
    TestSupport::writeFile(card / "O_nodata.wav", "RIFF" + le32(4) + "WAVE");
    TestSupport::writeFile(card / "P_text.mxf", std::string(40, 't'));
    // Thirty bytes keep the start of a real MXF header but not enough to walk it, unlike the plain
    // text of P_text.mxf, where no header partition is found.
    TestSupport::writeFile(card / "Q_short.mxf", bytesOf(card / "E_healthy.mxf").substr(0, 30));
    // A folder with a media extension is reported like an empty file rather than entered or
    // skipped.
    fs::create_directories(card / "R_folder.mov");
    fs::create_directories(card / "sub");
    fs::copy_file(card / "A_healthy.mov", card / "sub" / "S_deeper.mov");
    // A data box whose 64-bit size is 0 runs to the end of the file, like a 32-bit 0.
    const std::string frames = proResFrame(40) + proResFrame(60);
    // The 32-bit size of 1 says that a 64-bit size follows the box type, which makes this header
    // 16 bytes long. The expected media size therefore counts the frames alone.
    TestSupport::writeFile(card / "T_open64.mov",
                           box("ftyp", "qt  ") + be32(1) + "mdat" + be64(0) + frames);
    TestSupport::writeFile(card / "notes.txt", "not media");
    // Neither this clip nor notes.txt is in the expected list: the first lies in a hidden folder,
    // the second has no media extension.
    TestSupport::writeFile(card / ".Trashes" / "deleted.mov", "");
    const std::int64_t cutSize = std::int64_t(fs::file_size(card / "D_cut.mov"));

    const auto scan = ClipDoctor::scan(card);

    struct Expected {
        const char* name;
        ClipDiagnosis diagnosis;
    };
    // The order is part of the check. Entries directly on the card come first by name, then those
    // of the subfolder, which is why S_deeper.mov follows T_open64.mov. A -1 in a truncated entry
    // marks a size the fixture cannot predict.
    const std::vector<Expected> expected{
        {"A_healthy.mov", ClipDiagnosis::healthy()},
        {"B_CAPS.MOV", ClipDiagnosis::healthy()},
        {"C_noindex.mov", ClipDiagnosis::missingIndex(moov - mdat - 8)},
        {"D_cut.mov", ClipDiagnosis::truncated(-1, cutSize)},
        {"E_healthy.mxf", ClipDiagnosis::healthy()},
        {"F_cut.mxf", ClipDiagnosis::truncated(mxfSize / 2, -1)},
        {"G_stale.wav", ClipDiagnosis::staleWAVSizes(0, 100)},
        {"H_odd.wav", ClipDiagnosis::healthy()},
        {"I_tail.wav", ClipDiagnosis::healthy()},
        {"J_empty.mov", ClipDiagnosis::unreadable("empty file")},
        {"K_garbage.mov", ClipDiagnosis::unreadable("no QuickTime/MP4 structure")},
        {"L_emptymdat.mov", ClipDiagnosis::unreadable("mdat empty")},
        {"M_nomedia.mov", ClipDiagnosis::unreadable("no moov and no mdat")},
        {"N_text.wav", ClipDiagnosis::unreadable("not a RIFF/WAVE")},
        {"O_nodata.wav", ClipDiagnosis::unreadable("not a RIFF/WAVE")},
        {"P_text.mxf", ClipDiagnosis::unreadable("no MXF header partition")},
        {"Q_short.mxf", ClipDiagnosis::unreadable("MXF structure unwalkable")},
        {"R_folder.mov", ClipDiagnosis::unreadable("empty file")},
        {"T_open64.mov", ClipDiagnosis::missingIndex(std::int64_t(frames.size()))},
        {"S_deeper.mov", ClipDiagnosis::healthy()},
    };
    // Stops on a count mismatch, since the loop below indexes both lists with the same number.
    ASSERT_EQ(scan.reports.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const auto& report = scan.reports[index];
        SCOPED_TRACE(report.name());
        EXPECT_EQ(report.name(), expected[index].name);
        const auto& diagnosis = report.diagnosis;
        const auto& wanted = expected[index].diagnosis;
        EXPECT_EQ(diagnosis.kind(), wanted.kind());
        // Labels are compared for truncated clips too, though the wanted one was built with a -1,
        // so a label must not depend on those sizes.
        EXPECT_EQ(diagnosis.label(), wanted.label());
        if (wanted.kind() == ClipDiagnosis::Case::truncated) {
            // The side the fixture cannot know in advance is checked by its relation.
            if (wanted.declared() < 0) {
                // For the cut MOV the index still speaks of the full clip, so the declared size
                // must exceed the file, and the actual size is the file itself.
                EXPECT_GT(diagnosis.declared(), cutSize);
                EXPECT_EQ(diagnosis.actual(), cutSize);
            } else {
                // For the cut MXF the first number is the length of the cut file, and the second
                // must fall below it.
                EXPECT_EQ(diagnosis.declared(), wanted.declared());
                EXPECT_LT(diagnosis.actual(), wanted.declared());
            }
        } else {
            EXPECT_EQ(diagnosis, wanted);
        }
    }
    EXPECT_EQ(scan.reports[0].size, std::int64_t(fs::file_size(card / "A_healthy.mov")));
    std::vector<std::string> damaged;
    for (const auto& report : scan.damaged()) {
        damaged.push_back(report.name());
    }
    EXPECT_EQ(damaged, (std::vector<std::string>{"C_noindex.mov", "D_cut.mov", "F_cut.mxf",
                                                 "G_stale.wav", "T_open64.mov"}));
    // Six healthy and five damaged reports out of twenty: the nine unreadable ones belong to
    // neither list.
    EXPECT_EQ(scan.healthy().size(), 6u);
    // A missing folder and a path that is a plain file both give an empty scan instead of an
    // error.
    EXPECT_TRUE(ClipDoctor::scan(folder / "missing").reports.empty());
    EXPECT_TRUE(ClipDoctor::scan(card / "notes.txt").reports.empty());
}

// One card is repaired clip by clip into a single output folder. The folder already holds
// noindex_recovered.mov, so the test also covers name clashes, both with an older file and between
// two clips of the same run.
TEST(ClipDoctor, RepairsEachDiagnosisIntoANewFileAndNeverWritesTheSource) {
    TestSupport::TemporaryFolder folder;
    const fs::path card = folder / "card";
    const fs::path out = folder / "out";
    MediaFixtures::proResClip(card / "ref.mov", 2);
    MediaFixtures::proResClip(folder / "whole.mov", 2, 1, "smptebars");
    // The damaged clip shows different pictures from ref.mov, so the reference can supply the
    // format but not the content.
    MediaFixtures::copyPrefix(folder / "whole.mov", card / "noindex.mov",
                              MediaFixtures::topLevelOffset(folder / "whole.mov", "moov"));
    cutFastStartClip(card / "cut.mov", 1);
    cutFastStartClip(card / "twotracks.mov", 2);
    MediaFixtures::ffmpeg({"-f",
                           "lavfi",
                           "-i",
                           "testsrc=size=320x240:rate=25",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=sample_rate=48000",
                           "-t",
                           "2",
                           "-map",
                           "0:v",
                           "-map",
                           "1:a",
                           "-map",
                           "1:a",
                           "-c:v",
                           "mpeg2video",
                           "-c:a",
                           "pcm_s16le",
                           "-f",
                           "mxf",
                           (folder / "whole.mxf").string()});
    MediaFixtures::copyPrefix(folder / "whole.mxf", card / "cut.mxf",
                              std::int64_t(fs::file_size(folder / "whole.mxf")) * 3 / 4);
    TestSupport::writeFile(card / "stale.wav", wave(std::string(12000, 'a'), 0, 36));
    TestSupport::writeFile(out / "noindex_recovered.mov", "an earlier repair");

    const auto scan = ClipDoctor::scan(card);
    // Names can serve as keys because the card is one flat folder. The bytes are taken before the
    // first repair and compared after the last.
    std::map<std::string, std::string> before;
    for (const auto& report : scan.reports) {
        before[report.name()] = bytesOf(report.url);
    }

    struct Expected {
        const char* name;
        std::optional<fs::path> reference;
        bool succeeded;
        std::optional<fs::path> output;
        std::string method;
        std::string detail;
    };
    // The order matters for the names: cut.mov takes cut_repaired.mov first, so cut.mxf, whose
    // repair is also written as a .mov, gets the number 2. noindex.mov appears twice, first
    // without a reference, where it must fail, then with one. An empty detail means the text is
    // not compared in the loop.
    const std::vector<Expected> expected{
        {"cut.mov", std::nullopt, true, out / "cut_repaired.mov", "index rebuild", ""},
        {"cut.mxf", std::nullopt, true, out / "cut_repaired 2.mov", "remux",
         "container rebuilt from intact index"},
        {"noindex.mov", std::nullopt, false, std::nullopt, "moov rebuild",
         "A healthy reference clip from the same camera is required: pick a healthy clip from "
         "the same camera"},
        {"noindex.mov", card / "ref.mov", true, out / "noindex_recovered 2.mov", "moov rebuild",
         "recovered 50 frames (2.0s video, 2.0s audio)"},
        {"ref.mov", std::nullopt, false, std::nullopt, "\u2014", "nothing to repair"},
        {"stale.wav", std::nullopt, true, out / "stale_repaired.wav", "WAV size fix",
         "1.5s of audio recovered"},
        {"twotracks.mov", std::nullopt, true, out / "twotracks_repaired.mov", "remux",
         "container rebuilt from intact index"},
    };
    std::map<std::string, ClipReport> reports;
    for (const auto& report : scan.reports) {
        reports.emplace(report.name(), report);
    }
    std::vector<RepairOutcome> outcomes;
    for (const auto& each : expected) {
        SCOPED_TRACE(each.name);
        const auto outcome = ClipDoctor::repair(reports.at(each.name), each.reference, out);
        EXPECT_EQ(outcome.source, card / each.name);
        EXPECT_EQ(outcome.succeeded, each.succeeded) << outcome.detail;
        EXPECT_EQ(outcome.output, each.output);
        EXPECT_EQ(outcome.method, each.method);
        if (!each.detail.empty()) {
            EXPECT_EQ(outcome.detail, each.detail);
        }
        // The repaired WAV has no video frames to decode; it is checked by a new diagnosis below.
        if (outcome.output && outcome.output->extension() == ".mov") {
            EXPECT_GT(MediaFixtures::decodedFrames(*outcome.output), 0);
        }
        outcomes.push_back(outcome);
    }
    EXPECT_EQ(outcomes[0].detail.rfind("recovered ", 0), 0u) << outcomes[0].detail;
    // The source was made from one video and two sound maps; the data stream comes on top of these
    // and has to survive as well.
    EXPECT_EQ(MediaFixtures::streamTypes(out / "cut_repaired 2.mov"), "video,audio,audio,data")
        << "the remux keeps every stream";
    EXPECT_EQ(bytesOf(out / "noindex_recovered.mov"), "an earlier repair");
    EXPECT_EQ(ClipDoctor::diagnose(out / "stale_repaired.wav"), ClipDiagnosis::healthy());
    EXPECT_EQ(MediaFixtures::streamTypes(out / "twotracks_repaired.mov"), "video,audio,audio")
        << "every sound track is kept";
    for (const auto& report : scan.reports) {
        EXPECT_EQ(bytesOf(report.url), before[report.name()]) << report.name();
    }
}

TEST(ClipDoctor, FailedRepairsComeBackAsOutcomesWithTheirReason) {
    TestSupport::TemporaryFolder folder;
    MediaFixtures::mxfClip(folder / "whole.mxf", 1);
    MediaFixtures::copyPrefix(folder / "whole.mxf", folder / "cut.mxf",
                              std::int64_t(fs::file_size(folder / "whole.mxf")) / 2);
    const ClipReport cut{folder / "cut.mxf", 1, ClipDoctor::diagnose(folder / "cut.mxf")};
    ASSERT_EQ(cut.diagnosis.kind(), ClipDiagnosis::Case::truncated);

    // Points the repair at a script inside the temporary folder, so each case can choose what the
    // tool prints, writes and returns.
    const TestSupport::ScopedEnvironmentVariable tool("FFMPEG_PATH", (folder / "ffmpeg").string());
    const struct {
        const char* ffmpeg;
        const char* detail;
    } failures[] = {
        // Says why on six lines, exits 0 and writes nothing.
        {"printf 'one\\ntwo\\n\\nthree\\nfour\\nfive\\nsix\\n' >&2\nexit 0",
         "I/O failed: remux failed: three\nfour\nfive\nsix"},
        // Writes half a clip to its last argument, then fails.
        {"for last; do :; done\nprintf 'moov' > \"$last\"\necho 'Invalid data' >&2\nexit 1",
         "I/O failed: remux failed: Invalid data"},
    };
    for (const auto& each : failures) {
        SCOPED_TRACE(each.ffmpeg);
        TestSupport::writeScript(folder / "ffmpeg", each.ffmpeg);
        const auto remuxed = ClipDoctor::repair(cut, std::nullopt, folder / "out");
        EXPECT_EQ(remuxed,
                  (RepairOutcome{folder / "cut.mxf", std::nullopt, false, "repair", each.detail}));
        // is_empty throws for a path that does not exist, so this also needs the output folder to
        // have been created.
        EXPECT_TRUE(fs::is_empty(folder / "out")) << "a failed remux leaves no clip behind";
    }

    TestSupport::writeFile(folder / "file", "a file, not a folder");
    // The parent of this output folder is a regular file, so creating the folder fails. The
    // system's error text must arrive in the outcome, not as an exception.
    const auto unwritable = ClipDoctor::repair(cut, std::nullopt, folder / "file" / "out");
    EXPECT_FALSE(unwritable.succeeded);
    EXPECT_EQ(unwritable.method, "repair");
    EXPECT_NE(unwritable.detail.find("Not a directory"), std::string::npos) << unwritable.detail;

    const ClipReport healthy{folder / "whole.mxf", 1, ClipDiagnosis::healthy()};
    EXPECT_EQ(ClipDoctor::repair(healthy, std::nullopt, folder / "fresh").detail,
              "nothing to repair");
    EXPECT_TRUE(fs::is_directory(folder / "fresh")) << "the output folder is still created";
    EXPECT_TRUE(fs::is_empty(folder / "fresh"));
}

// Three versions of one take are compared byte for byte: intact, with a wrong RIFF size only, and
// with both sizes unset. Sizing the sound as "all up to the end of the file" would pull LIST and
// iXML into it and break the second comparison.
TEST(ClipDoctor, ChunksAfterTheSoundAreChunksAndAFixKeepsThemOutOfTheSound) {
    namespace WAV = TestSupport::WAV;
    TestSupport::TemporaryFolder folder;
    const fs::path out = folder / "out";
    // As sound recorders write it: bext and fmt, the sound, then LIST and iXML.
    std::vector<std::int16_t> samples;
    // The 4800 samples of two bytes give 9600 bytes of sound, an even number that needs no pad
    // byte.
    for (int index = 0; index < 4800; ++index) {
        samples.push_back(std::int16_t((index % 48) * 100 - 2400));
    }
    std::string sound;
    for (const auto sample : samples) {
        sound += WAV::littleEndian(std::uint16_t(sample), 2);
    }
    const std::string ixml = WAV::ixmlDocument("12A", "3", "T01", {"Boom", "Lav"});
    // The text inside LIST is "RX" with its closing zero, three bytes as declared; the second zero
    // is the pad byte.
    const std::vector<std::string> chunks{
        WAV::chunk("bext", WAV::bextBody(1000)), WAV::chunk("fmt ", WAV::fmtBody(48000, 2, 16)),
        WAV::chunk("data", sound),
        WAV::chunk("LIST", "INFOISFT" + le32(3) + "RX" + std::string(2, '\0')),
        WAV::chunk("iXML", ixml)};
    const std::string healthy = WAV::file(chunks);
    // The same take where the recorder left a stale RIFF size, and one whose
    // sizes were never written (0xFFFFFFFF, the recorder lost power).
    std::string staleRiff = healthy;
    // Bytes 4 to 7 of the file hold the RIFF size, so this changes nothing else.
    staleRiff.replace(4, 4, le32(0xFFFFFFFFu));
    // Here nothing follows the sound. With the data size unset, the end of the file marks where
    // the sound stops, and the repaired file must equal one built from the same three chunks with
    // true sizes.
    std::string unsized =
        WAV::file({chunks[0], chunks[1], WAV::chunkDeclaring("data", 0xFFFFFFFFu, sound)});
    unsized.replace(4, 4, le32(0xFFFFFFFFu));
    TestSupport::writeFile(folder / "healthy.wav", healthy);
    TestSupport::writeFile(folder / "staleriff.wav", staleRiff);
    TestSupport::writeFile(folder / "unsized.wav", unsized);

    EXPECT_EQ(ClipDoctor::diagnose(folder / "healthy.wav"), ClipDiagnosis::healthy());
    const auto stale = ClipDoctor::diagnose(folder / "staleriff.wav");
    // Both numbers are equal because the data size was right all along; the kind alone says that a
    // size in the file is stale.
    EXPECT_EQ(stale,
              ClipDiagnosis::staleWAVSizes(std::int64_t(sound.size()), std::int64_t(sound.size())));
    const auto fixed = ClipDoctor::repair({folder / "staleriff.wav", 1, stale}, std::nullopt, out);
    ASSERT_TRUE(fixed.succeeded) << fixed.detail;
    EXPECT_EQ(fixed.detail, "0.1s of audio recovered");
    EXPECT_EQ(bytesOf(*fixed.output), healthy) << "only the RIFF size changes; iXML stays";

    const auto never = ClipDoctor::diagnose(folder / "unsized.wav");
    // The unsigned value stands for 4294967295 bytes, not for -1.
    EXPECT_EQ(never, ClipDiagnosis::staleWAVSizes(0xFFFFFFFFu, std::int64_t(sound.size())));
    const auto sized = ClipDoctor::repair({folder / "unsized.wav", 1, never}, std::nullopt, out);
    ASSERT_TRUE(sized.succeeded) << sized.detail;
    EXPECT_EQ(bytesOf(*sized.output), WAV::file({chunks[0], chunks[1], chunks[2]}));
}

TEST(ClipDoctor, AWAVRepairThatFailsAfterItsCopyLeavesNothingBehind) {
    TestSupport::TemporaryFolder folder;
    const fs::path take = folder / "take.wav";
    TestSupport::writeFile(take, wave(std::string(100, 'a'), 0, 36));
    // The size 144 is the true length: 8 bytes of RIFF header plus a body of 136.
    const ClipReport report{take, 144, ClipDoctor::diagnose(take)};
    ASSERT_EQ(report.diagnosis.kind(), ClipDiagnosis::Case::staleWAVSizes);
    // The card changed after the scan: the copy no longer reads as a WAVE file.
    TestSupport::writeFile(take, std::string(144, 'x'));

    const auto outcome = ClipDoctor::repair(report, std::nullopt, folder / "out");
    EXPECT_EQ(outcome,
              (RepairOutcome{take, std::nullopt, false, "repair", "Not a RIFF/WAVE file."}));
    EXPECT_TRUE(fs::is_empty(folder / "out")) << "no unrepaired _repaired.wav";
}

TEST(ClipDoctor, ATruncatedClipWhoseIndexIsCutOffIsRebuiltFromTheReference) {
    TestSupport::TemporaryFolder folder;
    MediaFixtures::proResClip(folder / "whole.mov", 1, 1, "smptebars");
    MediaFixtures::proResClip(folder / "reference.mov", 1);
    const auto moov = MediaFixtures::topLevelOffset(folder / "whole.mov", "moov");
    const auto size = std::int64_t(fs::file_size(folder / "whole.mov"));
    // Cutting halfway between moov and the end keeps all the media and the start of the index. The
    // index box then declares more than is left, which makes the clip truncated rather than one
    // with a missing index.
    MediaFixtures::copyPrefix(folder / "whole.mov", folder / "cut.mov", moov + (size - moov) / 2);
    const ClipReport cut{folder / "cut.mov", 1, ClipDoctor::diagnose(folder / "cut.mov")};
    ASSERT_EQ(cut.diagnosis.kind(), ClipDiagnosis::Case::truncated);

    const auto rebuilt = ClipDoctor::repair(cut, folder / "reference.mov", folder / "out");
    ASSERT_TRUE(rebuilt.succeeded) << rebuilt.detail;
    EXPECT_EQ(rebuilt.method, "moov rebuild");
    // One second at 25 frames per second gives the 25 frames. The added text tells the user why a
    // clip diagnosed as truncated went through the reference after all.
    EXPECT_EQ(rebuilt.detail, "recovered 25 frames (1.0s video, 1.0s audio) \u2014 its own index "
                              "is cut off: rebuilt from the reference clip");
    EXPECT_EQ(MediaFixtures::decodedFrames(*rebuilt.output), 25);
    EXPECT_EQ(MediaFixtures::decodeErrors(*rebuilt.output), "");
    EXPECT_EQ(MediaFixtures::streamTypes(*rebuilt.output), "video,audio");

    const auto alone = ClipDoctor::repair(cut, std::nullopt, folder / "alone");
    EXPECT_FALSE(alone.succeeded) << "without a reference only the remux is left, and it fails";
    EXPECT_EQ(alone.method, "repair");
}

// Each damaged clip differs from the reference in one respect: picture format, sound layout or
// codec. All are refused before anything is left in the output folder.
TEST(ClipDoctor, AReferenceFromAnotherCameraIsRefusedSayingWhatDiffers) {
    TestSupport::TemporaryFolder folder;
    const auto prores = [&](const std::string& name, const std::string& size, int channels,
                            const std::string& profile) {
        MediaFixtures::ffmpeg({"-f",
                               "lavfi",
                               "-i",
                               "testsrc=size=" + size + ":rate=25",
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=sample_rate=48000",
                               "-t",
                               "1",
                               "-c:v",
                               "prores_ks",
                               "-profile:v",
                               profile,
                               "-pix_fmt",
                               "yuv422p10le",
                               "-c:a",
                               "pcm_s16le",
                               "-ac",
                               std::to_string(channels),
                               (folder / name).string()});
    };
    prores("reference.mov", "320x240", 2, "0");
    prores("wide.mov", "640x360", 2, "2");
    // Same picture format as the reference, so the sound alone can give it away. At 25 frames per
    // second a frame spans 48000 / 25 = 1920 samples; two channels of two bytes make 7680 bytes,
    // four channels 15360.
    prores("surround.mov", "320x240", 4, "0");
    MediaFixtures::h264Clip(folder / "h264.mp4", 1);
    // Cuts at moov, so the media stays complete and the refusal comes from the mismatch, not from
    // lost data.
    const auto withoutIndex = [&](const std::string& name) {
        const fs::path whole = folder / name;
        const fs::path cut = folder / ("noindex-" + name);
        MediaFixtures::copyPrefix(whole, cut, MediaFixtures::topLevelOffset(whole, "moov"));
        return ClipReport{cut, 1, ClipDoctor::diagnose(cut)};
    };
    const struct {
        const char* name;
        const char* detail;
    } cases[] = {
        {"wide.mov", "The reference clip is 320\u00D7240 ProRes Proxy, the damaged clip "
                     "640\u00D7360 ProRes 422: pick a reference from the same camera and "
                     "settings."},
        {"surround.mov", "The reference clip records 7680 bytes of sound per frame, the damaged "
                         "clip about 15360: pick a reference from the same camera and settings."},
        {"h264.mp4", "Unsupported for native rebuild: video codec 'avc1' \u2014 native rebuild "
                     "covers ProRes; H.264/HEVC cards need a tool like untrunc"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const ClipReport report = withoutIndex(each.name);
        ASSERT_EQ(report.diagnosis.kind(), ClipDiagnosis::Case::missingIndex);
        const auto outcome = ClipDoctor::repair(report, folder / "reference.mov", folder / "out");
        EXPECT_EQ(outcome, (RepairOutcome{report.url, std::nullopt, false, "repair", each.detail}));
    }
    EXPECT_TRUE(fs::is_empty(folder / "out"));
}

TEST(ClipDoctor, ARemuxLeavesOutAPacketCutOffByTheEndOfTheData) {
    TestSupport::TemporaryFolder folder;
    MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                           "sine=sample_rate=48000", "-t", "2", "-c:v", "libx264", "-preset",
                           "ultrafast", "-c:a", "aac", "-movflags", "+faststart",
                           (folder / "whole.mp4").string()});
    // The index in front still lists packets beyond the cut, and one may straddle it. Copying such
    // a packet would give a file that opens but fails to decode at its end.
    MediaFixtures::copyPrefix(folder / "whole.mp4", folder / "cut.mp4",
                              std::int64_t(fs::file_size(folder / "whole.mp4")) * 7 / 10);
    const ClipReport cut{folder / "cut.mp4", 1, ClipDoctor::diagnose(folder / "cut.mp4")};
    ASSERT_EQ(cut.diagnosis.kind(), ClipDiagnosis::Case::truncated);

    const auto outcome = ClipDoctor::repair(cut, std::nullopt, folder / "out");
    ASSERT_TRUE(outcome.succeeded) << outcome.detail;
    EXPECT_EQ(outcome.method, "remux");
    // The full clip has 2 × 25 = 50 frames. The bound is loose because the share of frames within
    // the first 70% of the bytes depends on the encoder.
    EXPECT_GT(MediaFixtures::decodedFrames(*outcome.output), 20);
    EXPECT_EQ(MediaFixtures::decodeErrors(*outcome.output), "") << "no cut-off frame is copied";
}
