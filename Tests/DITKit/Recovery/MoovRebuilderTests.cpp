/*
 * Runs MoovRebuilder on damaged clips and checks the file it writes, with clips made by ffmpeg and
 * with boxes written byte by byte. The clip tests rebuild a damaged file from a reference with the
 * same settings and let ffprobe and ffmpeg judge the output; the two files differ in picture or
 * sound, so their media bytes differ. The hand-built test reads the new moov back through moovOf
 * and compares its tables number by number. Another test holds the error kinds, their texts, and
 * the rule that a failure leaves an existing output as it was.
 */
#include "BoxBytes.h"
#include "DITKit/Recovery/MP4Box.h"
#include "DITKit/Recovery/MP4Scan.h"
#include "DITKit/Recovery/MoovRebuilder.h"
#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Support/FileReader.h"
#include "MediaFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
using namespace BoxBytes;
namespace fs = std::filesystem;

namespace {

/// A damaged clip: the first `seconds` of a ProRes + PCM clip whose index
/// was never written (the file ends where its moov would begin).
fs::path clipWithoutIndex(const TestSupport::TemporaryFolder& folder, const std::string& name,
                          int soundTracks = 1) {
    const fs::path whole = folder / ("whole-" + name);
    MediaFixtures::proResClip(whole, 2, soundTracks, "smptebars");
    // Cutting at the moov box leaves the media data whole because ffmpeg writes the index after
    // it; with an index in front of the media this cut would take the media away too. The uncut
    // clip stays in the folder under its "whole-" name.
    MediaFixtures::copyPrefix(whole, folder / name, MediaFixtures::topLevelOffset(whole, "moov"));
    return folder / name;
}

// Gives a null pointer when the file has no top-level moov, so callers check the result before
// they use its children.
MP4Box::Pointer moovOf(const fs::path& file) {
    const auto walk = MP4Scan::topLevel(file);
    for (const auto& box : walk.boxes) {
        if (box.type == "moov") {
            const std::string payload =
                FileReader::open(file).read(box.payloadOffset(), std::size_t(box.declaredPayload));
            return MP4Box::parse("moov", payload);
        }
    }
    return nullptr;
}

// A missing box becomes the text "(none)", so a comparison fails with a readable message instead
// of following a null pointer. For full boxes the text starts with the 4 bytes of version and
// flags, which the offsets used in the tests include.
std::string payloadText(const MP4Box::Pointer& box) {
    return box ? std::string(box->payload.begin(), box->payload.end()) : "(none)";
}

// The boxes of a reference index, written byte by byte.
std::string fullBox(const std::string& type, const std::string& body, std::uint8_t version = 0) {
    // One version byte and three zero flag bytes come before the body, so a field at body offset
    // 12 sits at payload offset 16.
    return box(type, std::string(1, char(version)) + std::string(3, '\0') + body);
}

std::string mvhd(std::uint32_t timescale) {
    // Version 0 layout: creation time, modification time, timescale, duration, then 80 bytes of
    // fields that these tests do not look at. The duration is therefore at payload offset 16.
    return fullBox("mvhd", be32(0) + be32(0) + be32(timescale) + be32(0) + std::string(80, 'm'));
}

std::string tkhd() {
    // Version 0 layout: two times, the track ID 1, a reserved field, the duration, then 60 filler
    // bytes. The extra ID and reserved fields put the duration at payload offset 20 here, not 16.
    return fullBox("tkhd", be32(0) + be32(0) + be32(1) + be32(0) + be32(0) + std::string(60, 't'));
}

std::string trak(const std::string& kind, const std::string& format, std::uint32_t timescale,
                 std::uint32_t delta, std::uint32_t sampleSize) {
    // The sample description is 16 bytes long: its size, the format code and 8 filler bytes. The
    // tables after it describe 7 samples in one chunk at offset 99, values that do not occur in
    // the damaged file, so a table carried over from the reference shows up in the comparison.
    const std::string stsd = fullBox("stsd", be32(1) + be32(16) + format + std::string(8, 'd'));
    const std::string stts = fullBox("stts", be32(1) + be32(7) + be32(delta));
    const std::string stsz = fullBox("stsz", be32(sampleSize) + be32(7));
    const std::string stco = fullBox("stco", be32(1) + be32(99));
    const std::string stss = fullBox("stss", be32(1) + be32(1));
    const std::string stbl = box("stbl", stsd + stts + stsz + stco + stss);
    const std::string mdhd =
        fullBox("mdhd", be32(0) + be32(0) + be32(timescale) + be32(0) + be32(0));
    const std::string hdlr = fullBox("hdlr", be32(0) + kind + std::string(12, '\0'));
    // The edit list here and the stss table above have no place in the rebuilt track; they are put
    // in so that the test can see them dropped.
    return box("trak", tkhd() + box("edts", box("elst", "e")) +
                           box("mdia", mdhd + hdlr + box("minf", box("vmhd", "v") + stbl)));
}

} // namespace

TEST(MoovRebuilder, RebuildsAProResClipWhoseIndexWasNeverWritten) {
    TestSupport::TemporaryFolder folder;
    const fs::path damaged = clipWithoutIndex(folder, "A001.mov");
    MediaFixtures::proResClip(folder / "reference.mov", 2);
    // The path is taken before the rebuild starts, so the checks below also show that a successful
    // run replaces the older file.
    TestSupport::writeFile(folder / "out.mov", "an older file at the output path");

    const auto stats =
        MoovRebuilder().rebuild(damaged, folder / "reference.mov", folder / "out.mov");

    EXPECT_EQ(stats.videoFrames, 50);
    EXPECT_EQ(stats.summary(), "recovered 50 frames (2.0s video, 2.0s audio)");
    EXPECT_EQ(MediaFixtures::streamTypes(folder / "out.mov"), "video,audio");
    EXPECT_EQ(MediaFixtures::decodedFrames(folder / "out.mov"), 50);
    EXPECT_EQ(MediaFixtures::decodeErrors(folder / "out.mov"), "");
    const std::string source = TestSupport::readFile(damaged);
    const std::string output = TestSupport::readFile(folder / "out.mov");
    const auto mdat = std::size_t(MediaFixtures::topLevelOffset(damaged, "mdat"));
    EXPECT_EQ(output.substr(0, 20), source.substr(0, 20)) << "the damaged clip's own ftyp";
    // The 8 bytes skipped are the mdat box header. The search covers the whole output because the
    // media may sit at another offset there, and the reference shows another test picture, so a
    // match over 4096 bytes comes from the damaged clip.
    EXPECT_NE(output.find(source.substr(mdat + 8, 4096)), std::string::npos)
        << "the media bytes are copied unchanged";
}

TEST(MoovRebuilder, AClipCutInsideAFrameKeepsTheFramesBeforeTheCut) {
    TestSupport::TemporaryFolder folder;
    const fs::path whole = folder / "whole.mov";
    MediaFixtures::proResClip(whole, 2, 1, "smptebars");
    // Three fifths of the file fall inside the media data, so the index at the end is lost and the
    // last frame is most likely incomplete. Multiplying before dividing keeps the integer
    // arithmetic from rounding the fraction down to 0.
    MediaFixtures::copyPrefix(whole, folder / "cut.mov",
                              std::int64_t(fs::file_size(whole)) * 3 / 5);
    MediaFixtures::proResClip(folder / "reference.mov", 2);

    const auto stats =
        MoovRebuilder().rebuild(folder / "cut.mov", folder / "reference.mov", folder / "out.mov");

    // Frame sizes vary with the encoder, so the count is only bounded: 50 frames were recorded and
    // about 30 lie before the cut. The exact check is the next one, where the decoder must find as
    // many frames as the statistics claim.
    EXPECT_GT(stats.videoFrames, 20);
    EXPECT_LT(stats.videoFrames, 50);
    EXPECT_EQ(MediaFixtures::decodedFrames(folder / "out.mov"), stats.videoFrames);
    EXPECT_EQ(MediaFixtures::decodeErrors(folder / "out.mov"), "");
}

TEST(MoovRebuilder, AReferenceWithSeveralSoundTracksGivesThePictureAndSaysTheSoundWasLeftOut) {
    TestSupport::TemporaryFolder folder;
    const fs::path damaged = clipWithoutIndex(folder, "A002.mov", 2);
    MediaFixtures::proResClip(folder / "reference.mov", 2, 2);

    const auto stats =
        MoovRebuilder().rebuild(damaged, folder / "reference.mov", folder / "out.mov");

    // The picture is still rebuilt in full. Audio time is 0.0 although the damaged clip holds
    // sound, and the summary carries the reason, so the loss is visible to whoever reads it.
    EXPECT_EQ(stats.summary(), "recovered 50 frames (2.0s video, 0.0s audio) \u2014 sound left "
                               "out: the reference has 2 sound tracks");
    EXPECT_EQ(MediaFixtures::streamTypes(folder / "out.mov"), "video");
    EXPECT_EQ(MediaFixtures::decodedFrames(folder / "out.mov"), 50);
    EXPECT_EQ(MediaFixtures::decodeErrors(folder / "out.mov"), "");
}

TEST(MoovRebuilder, FailuresLeaveAnExistingOutputUntouched) {
    TestSupport::TemporaryFolder folder;
    const fs::path damaged = clipWithoutIndex(folder, "damaged.mov");
    MediaFixtures::proResClip(folder / "reference.mov", 1);
    MediaFixtures::h264Clip(folder / "h264.mp4", 1);
    MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "1", "-c:a",
                           "pcm_s16le", (folder / "sound.mov").string()});
    MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                           "sine=sample_rate=48000", "-t", "1", "-c:v", "prores_ks", "-c:a",
                           "pcm_alaw", (folder / "alaw.mov").string()});
    const std::string ftyp = box("ftyp", "qt  " + be32(0));
    TestSupport::writeFile(folder / "nomdat.mov", ftyp + box("free", "x"));
    TestSupport::writeFile(folder / "emptymdat.mov", ftyp + box("mdat"));
    TestSupport::writeFile(folder / "noframes.mov", ftyp + box("mdat", std::string(5000, 's')));
    // The reference's index is written last; a cut there loses its last tracks.
    const std::string whole = TestSupport::readFile(folder / "reference.mov");
    // Eight bytes are enough: the moov header still declares the full size, which now reaches past
    // the end of the file. The case differs from a reference without any moov and has its own
    // text.
    TestSupport::writeFile(folder / "cutindex.mov", whole.substr(0, whole.size() - 8));

    // Each row changes one input and keeps the other usable, so the expected error can be traced
    // to that input. Kind and text are both compared, as several rows share a kind and differ in
    // the text alone.
    struct Case {
        const char* name;
        fs::path damaged;
        fs::path reference;
        RecoveryError::Case error;
        std::string text;
    };
    const std::vector<Case> cases{
        {"damaged missing", folder / "missing.mov", folder / "reference.mov",
         RecoveryError::Case::notFound, "Not found: " + (folder / "missing.mov").string()},
        {"no mdat", folder / "nomdat.mov", folder / "reference.mov",
         RecoveryError::Case::unsupported,
         "Unsupported for native rebuild: damaged file has no mdat"},
        {"empty mdat", folder / "emptymdat.mov", folder / "reference.mov",
         RecoveryError::Case::noRecoverableFrames,
         "No recoverable media frames found in the damaged file."},
        {"reference missing", damaged, folder / "gone.mov", RecoveryError::Case::notFound,
         "Not found: " + (folder / "gone.mov").string()},
        {"reference without index", damaged, damaged, RecoveryError::Case::referenceUnusable,
         "Reference clip unusable: reference has no moov"},
        {"reference cut inside its index", damaged, folder / "cutindex.mov",
         RecoveryError::Case::referenceUnusable,
         "Reference clip unusable: reference moov is cut off"},
        {"reference with sound only", damaged, folder / "sound.mov",
         RecoveryError::Case::referenceUnusable,
         "Reference clip unusable: no video track in reference"},
        {"H.264 reference", damaged, folder / "h264.mp4", RecoveryError::Case::unsupported,
         "Unsupported for native rebuild: video codec 'avc1' \u2014 native rebuild covers ProRes; "
         "H.264/HEVC cards need a tool like untrunc"},
        {"sound that is not PCM", damaged, folder / "alaw.mov", RecoveryError::Case::unsupported,
         "Unsupported for native rebuild: audio codec 'alaw' \u2014 expected PCM"},
        {"no frame in the media data", folder / "noframes.mov", folder / "reference.mov",
         RecoveryError::Case::noRecoverableFrames,
         "No recoverable media frames found in the damaged file."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Written anew for every row, so one row that damages the output cannot make a later one
        // fail or pass by accident.
        TestSupport::writeFile(folder / "out.mov", "keep");
        try {
            MoovRebuilder().rebuild(each.damaged, each.reference, folder / "out.mov");
            // Reached when rebuild returns normally; without it a row that raises no error would
            // pass as long as the output was left alone.
            ADD_FAILURE() << "no error";
        } catch (const RecoveryError& error) {
            EXPECT_EQ(error.kind(), each.error);
            EXPECT_EQ(std::string(error.what()), each.text);
        }
        EXPECT_EQ(TestSupport::readFile(folder / "out.mov"), "keep");
    }
}

TEST(MoovRebuilder, KeepsThePictureAndSoundTracksOfTheReferenceAndRegeneratesTheirTables) {
    // Reference: a timecode track, a ProRes track, a PCM track (4 bytes per
    // frame), a second ProRes track, user data and metadata; no ftyp.
    const std::string reference =
        box("moov", mvhd(600) + trak("tmcd", "tmcd", 25, 1, 4) +
                        trak("vide", "apcn", 2500, 100, 0) + box("iods", "i") +
                        trak("soun", "sowt", 48000, 1, 4) + trak("vide", "apch", 2500, 100, 0) +
                        box("udta", box("\xA9nam", "n")) + box("meta", "m"));
    // Damaged: no ftyp either; sound, a frame, sound, a frame.
    const std::string frames =
        std::string(10, 's') + proResFrame(40) + std::string(12, 's') + proResFrame(60);
    // The payload is 10 + 40 + 12 + 60 = 122 bytes. Neither gap is sized like the other, and 10 is
    // not a multiple of the 4-byte audio frame, so 2 bytes must be left out of the tables while
    // they stay in the media data.
    const std::string damaged = box("mdat", frames);
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "reference.mov", reference);
    TestSupport::writeFile(folder / "damaged.mov", damaged);

    const auto stats = MoovRebuilder().rebuild(folder / "damaged.mov", folder / "reference.mov",
                                               folder / "out.mov");
    EXPECT_EQ(stats.videoFrames, 2);
    // Two frames of 100 ticks at 2500 ticks per second last 0.08 seconds. The gaps of 10 and 12
    // bytes hold 2 and 3 audio frames, hence 5 / 48000.
    EXPECT_DOUBLE_EQ(stats.durationSeconds, 0.08);
    EXPECT_DOUBLE_EQ(stats.audioSeconds, 5.0 / 48000);

    const std::string output = TestSupport::readFile(folder / "out.mov");
    // A size field of 1 says that a 64-bit size follows the type, which makes the header 16 bytes
    // long. The size counts the header itself: 16 + 122 = 138. Media offset n is found at file
    // offset 16 + n, and the chunk offsets below rest on that.
    EXPECT_EQ(output.substr(0, 16), be32(1) + "mdat" + be64(16 + 10 + 40 + 12 + 60))
        << "without an ftyp the output begins with the mdat header";
    EXPECT_EQ(output.substr(16, frames.size()), frames);

    const auto moov = moovOf(folder / "out.mov");
    ASSERT_TRUE(moov);
    std::vector<std::string> order;
    for (const auto& child : moov->children) {
        order.push_back(child->type());
    }
    // The timecode track, the second picture track, udta and meta are gone. The other boxes come
    // before the tracks: iods stood between two tracks in the reference and now precedes both.
    EXPECT_EQ(order, (std::vector<std::string>{"mvhd", "iods", "trak", "trak"}));
    // The picture lasts 200 ticks at 2500 per second, and the movie header counts in 600 per
    // second: 200 * 600 / 2500 = 48.
    EXPECT_EQ(payloadText(moov->first({"mvhd"})).substr(16, 4), be32(2 * 100 * 600 / 2500));

    const auto video = moov->children[2];
    const auto sound = moov->children[3];
    EXPECT_EQ(video->all("edts").size(), 0u);
    // The track header uses the movie's timescale, so its duration is 48 as well, while the media
    // header on the next line keeps the track's own timescale and says 200.
    EXPECT_EQ(payloadText(video->first({"tkhd"})).substr(20, 4), be32(48));
    EXPECT_EQ(payloadText(video->first({"mdia", "mdhd"})).substr(16, 4), be32(200));
    const auto stbl = video->first({"mdia", "minf", "stbl"});
    std::vector<std::string> tables;
    for (const auto& child : stbl->children) {
        tables.push_back(child->type());
    }
    // stss is gone, and the 32-bit stco has given way to co64 with 64-bit offsets.
    EXPECT_EQ(tables, (std::vector<std::string>{"stsd", "stts", "stsc", "stsz", "co64"}));
    const std::string zero = be32(0);
    EXPECT_EQ(payloadText(stbl->first({"stts"})), zero + be32(1) + be32(2) + be32(100));
    EXPECT_EQ(payloadText(stbl->first({"stsc"})), zero + be32(1) + be32(1) + be32(1) + be32(1));
    // The leading zero after the version and flags means that sizes differ and a list follows; the
    // sound table further down gives its common size 4 there and has no list.
    EXPECT_EQ(payloadText(stbl->first({"stsz"})), zero + be32(0) + be32(2) + be32(40) + be32(60));
    // The first frame follows 10 bytes of sound, so it starts at 16 + 10 = 26. The second follows
    // 10 + 40 + 12 = 62 bytes and starts at 78. Each frame is a chunk of its own.
    EXPECT_EQ(payloadText(stbl->first({"co64"})), zero + be32(2) + be64(16 + 10) + be64(16 + 62));

    const auto soundTables = sound->first({"mdia", "minf", "stbl"});
    EXPECT_EQ(payloadText(soundTables->first({"stts"})), zero + be32(1) + be32(5) + be32(1));
    // An entry holds the first chunk it applies to, the samples per chunk and the description
    // number. Chunk 1 has 2 samples and chunk 2 has 3, so the second needs its own entry.
    EXPECT_EQ(payloadText(soundTables->first({"stsc"})),
              zero + be32(2) + be32(1) + be32(2) + be32(1) + be32(2) + be32(3) + be32(1))
        << "10 bytes hold 2 frames of 4, 12 bytes hold 3: two runs";
    EXPECT_EQ(payloadText(soundTables->first({"stsz"})), zero + be32(4) + be32(5));
    // The second sound chunk starts right after the first frame, at 10 + 40 = 50 in the media
    // data.
    EXPECT_EQ(payloadText(soundTables->first({"co64"})), zero + be32(2) + be64(16) + be64(16 + 50));
}

TEST(MoovRebuilder, TheTimecodeSampleBeforeTheFirstFrameIsNotTakenForSound) {
    // ffmpeg writes a clip's timecode sample (4 bytes) first in its media
    // data, the size of one frame of 16-bit stereo sound.
    TestSupport::TemporaryFolder folder;
    // Noise, unlike a steady tone, does not repeat itself, so a shift by a single sample breaks
    // the comparison. The seeds differ between the two clips, so sound taken from the reference
    // would not match either.
    const auto record = [&](const fs::path& path, const char* seed, const char* timecode) {
        MediaFixtures::ffmpeg(
            {"-f",         "lavfi",
             "-i",         "testsrc2=size=320x240:rate=25",
             "-f",         "lavfi",
             "-i",         std::string("anoisesrc=sample_rate=48000:seed=") + seed,
             "-t",         "2",
             "-c:v",       "prores_ks",
             "-profile:v", "0",
             "-c:a",       "pcm_s16le",
             "-ac",        "2",
             "-timecode",  timecode,
             path.string()});
    };
    record(folder / "whole.mov", "5", "02:00:00:00");
    record(folder / "reference.mov", "9", "02:10:00:00");
    MediaFixtures::copyPrefix(folder / "whole.mov", folder / "damaged.mov",
                              MediaFixtures::topLevelOffset(folder / "whole.mov", "moov"));

    const auto stats = MoovRebuilder().rebuild(folder / "damaged.mov", folder / "reference.mov",
                                               folder / "out.mov");
    EXPECT_EQ(stats.videoFrames, 50);

    // Decodes a clip's sound to headerless 16-bit samples, so the files can be compared byte by
    // byte. The file name comes from the clip's stem, which keeps the two results apart.
    const auto sound = [&](const fs::path& clip) {
        const fs::path pcm = folder / (clip.stem().string() + ".pcm");
        MediaFixtures::ffmpeg({"-i", clip.string(), "-map", "0:a", "-f", "s16le", pcm.string()});
        return TestSupport::readFile(pcm);
    };
    const std::string recorded = sound(folder / "whole.mov");
    const std::string recovered = sound(folder / "out.mov");
    // The recovered sound may be shorter, since sound after the last picture frame is not indexed.
    // Two seconds are 2 * 48000 * 4 = 384000 bytes, so more than 345600 must come back; the limit
    // also keeps an empty result from passing the prefix comparison.
    ASSERT_GT(recovered.size(), recorded.size() * 9 / 10);
    // A timecode sample counted as sound would push everything back by 4 bytes and fail here.
    // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of kilobytes of noise.
    EXPECT_TRUE(recovered == recorded.substr(0, recovered.size()))
        << "the recovered sound is the recorded sound, sample for sample, from its first sample";
}
