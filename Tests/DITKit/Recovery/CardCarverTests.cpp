/*
 * Lays clips, damaged clips and filler at chosen offsets in an image file, scans it, and compares
 * the findings with offsets and lengths worked out from the clips' own bytes. Most scans are
 * compared as whole lists, so a missing, extra or misplaced finding fails the test. Findings, some
 * from a scan and some written by hand, then go to extraction, which copies the region out and
 * repairs it where the clip is incomplete. Its result depends on the finding, on whether a
 * reference clip is given, and on which names are already taken in the output folder.
 */
#include "BoxBytes.h"
#include "CardImage.h"
#include "DITKit/Recovery/CardCarver.h"
#include "DITKit/Recovery/RecoveryError.h"
#include "MediaFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace DITKit;
using namespace BoxBytes;
namespace fs = std::filesystem;
using Finding = CardCarver::Finding;

namespace {

// The 64-bit type carries over into the offsets computed from it, which are compared with the
// 64-bit fields of a finding.
constexpr std::int64_t MiB = 1 << 20;

// Scans with neither a cancellation poll nor a progress callback; both may be left empty.
std::vector<Finding> scanned(const fs::path& image) {
    return CardCarver().scan(image, {}, {});
}

std::string bytesOf(const fs::path& file) {
    return TestSupport::readFile(file);
}

/// The media-data payload of a movie: its ProRes frames back to back.
std::string framesOf(const fs::path& movie) {
    const std::string bytes = bytesOf(movie);
    const auto mdat = std::size_t(MediaFixtures::topLevelOffset(movie, "mdat"));
    const auto moov = std::size_t(MediaFixtures::topLevelOffset(movie, "moov"));
    // Skips the box's 4-byte size and 4-byte type, and relies on the index box following the media
    // data directly. With mdat at 36 and moov at 1036, this takes the 992 bytes from 44 on.
    return bytes.substr(mdat + 8, moov - mdat - 8);
}

/// Where the last of the frames laid back to back begins.
std::int64_t lastFrameStart(const std::string& frames) {
    // Each frame begins with its own size, so the walk hops from size to size. Frames of 100, 120
    // and 90 bytes are visited at 0, 100 and 220, and 220 is returned. That offset is also the
    // total length of the frames before the last one, which is how the tests use it: as the
    // expected length of a headerless run.
    std::size_t position = 0;
    std::size_t last = 0;
    while (position + 8 <= frames.size()) {
        last = position;
        const auto byte = [&](std::size_t index) {
            // Going through an unsigned byte keeps values above 127 from being sign-extended and
            // spoiling the higher bits of the sum.
            return std::uint32_t(std::uint8_t(frames[index]));
        };
        // The size is big-endian and counts its own four bytes, so adding it lands on the next
        // frame. It must not be zero, or the walk would stay where it is.
        position += byte(position) << 24 | byte(position + 1) << 16 | byte(position + 2) << 8 |
                    byte(position + 3);
    }
    return std::int64_t(last);
}

/// A WAVE file as a recorder leaves it when the power fails: the canonical
/// 44-byte header with RIFF size 36 and data size 0, then the sound.
std::string powerLossWave(const fs::path& wave) {
    std::string bytes = bytesOf(wave);
    // 36 is the 44-byte header less the 8 bytes of RIFF code and size, which is the right value
    // for a file without any sound. Both replacements are four bytes for four, so the length and
    // the sound stay as they were.
    bytes.replace(4, 4, le32(36));
    bytes.replace(40, 4, le32(0));
    return bytes;
}

// The source clips, made anew in the test's own folder. The damaged variants are cut from their
// bytes in memory, so these files stay whole and can also serve as reference clips.
struct Clips {
    explicit Clips(const TestSupport::TemporaryFolder& folder)
        : movie(folder / "movie.mov"), mxf(folder / "clip.mxf"), wave(folder / "sound.wav"),
          pictureOnly(folder / "picture.mov") {
        MediaFixtures::proResClip(movie, 1);
        MediaFixtures::mxfClip(mxf, 1);
        // The bit-exact flag and the dropped metadata keep extra chunks out of the file, so that
        // the data size sits at byte 40, where the tests overwrite it.
        MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                               "1", "-c:a", "pcm_s16le", "-bitexact", "-map_metadata", "-1",
                               wave.string()});
        // 0.4 seconds at 25 frames per second is 10 frames. There is no sound track, so the media
        // data is nothing but frames back to back, as framesOf and lastFrameStart need.
        MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "0.4",
                               "-c:v", "prores_ks", "-profile:v", "0", pictureOnly.string()});
    }
    fs::path movie;
    fs::path mxf;
    fs::path wave;
    fs::path pictureOnly;
};

} // namespace

TEST(CardCarver, FindsEveryKindOfClipAtItsOffsetWithItsLength) {
    TestSupport::TemporaryFolder folder;
    const Clips clips(folder);
    const std::string movie = bytesOf(clips.movie);
    const std::string mxf = bytesOf(clips.mxf);
    const std::string wave = bytesOf(clips.wave);
    // Cutting at the index box leaves the file type and the media data with its size intact: a
    // movie that can be measured but not played.
    const std::string withoutIndex =
        movie.substr(0, std::size_t(MediaFixtures::topLevelOffset(clips.movie, "moov")));
    const std::string frames = framesOf(clips.pictureOnly);
    const std::string cutWave = powerLossWave(clips.wave);
    // The RIFF code straddles the end of the first 32 MiB block.
    const std::int64_t acrossBlocks = 32 * MiB - 2;

    // Larger than two 32 MiB blocks, so the clips are spread over several reads of the image.
    const CardImage image(folder / "card.img", 72 * MiB);
    image.place(1 * MiB, movie);
    image.place(10 * MiB, mxf);
    image.place(20 * MiB, wave);
    image.place(acrossBlocks, wave);
    image.place(40 * MiB, withoutIndex);
    image.place(50 * MiB, frames);
    image.place(60 * MiB, cutWave);

    // In order of offset, whatever the kind. The last field says whether the clip is complete: the
    // movie without its index and the WAVE without sizes get their full length but are marked
    // incomplete. The headerless run stops where its last frame starts.
    const std::vector<Finding> expected{
        {FindingKind::movie, 1 * MiB, std::int64_t(movie.size()), true},
        {FindingKind::mxf, 10 * MiB, std::int64_t(mxf.size()), true},
        {FindingKind::wave, 20 * MiB, std::int64_t(wave.size()), true},
        {FindingKind::wave, acrossBlocks, std::int64_t(wave.size()), true},
        {FindingKind::movie, 40 * MiB, std::int64_t(withoutIndex.size()), false},
        {FindingKind::orphanProRes, 50 * MiB, lastFrameStart(frames), false},
        {FindingKind::wave, 60 * MiB, std::int64_t(cutWave.size()), false},
    };
    std::vector<CardCarver::CarveProgress> reports;
    const auto findings = CardCarver().scan(
        image.path(), {}, [&](const auto& progress) { reports.push_back(progress); });
    EXPECT_EQ(findings, expected);
    ASSERT_FALSE(reports.empty());
    // The final report counts the image's bytes once, although neighbouring blocks overlap.
    EXPECT_EQ(reports.back().bytesScanned, 72 * MiB);
    EXPECT_EQ(reports.back().found, 7);
    EXPECT_DOUBLE_EQ(reports.back().fraction(), 1.0);
}

TEST(CardCarver, EmptyBlankAndCancelledScans) {
    TestSupport::TemporaryFolder folder;
    // An image of no bytes is an error, whereas a blank one further down is a valid scan that
    // finds nothing.
    const CardImage empty(folder / "empty.img", 0);
    try {
        scanned(empty.path());
        // Without this, a scan that throws nothing would skip the handler and its check, and the
        // test would pass.
        FAIL() << "no error";
    } catch (const RecoveryError& error) {
        EXPECT_EQ(std::string(error.what()), "I/O failed: image is empty");
    }
    try {
        scanned(folder / "missing.img");
        FAIL() << "no error";
    } catch (const RecoveryError& error) {
        EXPECT_EQ(error.kind(), RecoveryError::Case::notFound);
    }

    const CardImage blank(folder / "blank.img", 70 * MiB);
    std::vector<std::int64_t> scannedBytes;
    EXPECT_TRUE(
        CardCarver()
            .scan(blank.path(), {},
                  [&](const auto& progress) { scannedBytes.push_back(progress.bytesScanned); })
            .empty());
    // Each block starts 64 KiB before the end of the one before it, so a signature cut by a
    // block's end is seen whole in the next. For 70 MiB the reports come at 31.9375 MiB, 63.875
    // MiB and, for the shorter last block, 70 MiB.
    const std::int64_t step = 32 * MiB - 64 * 1024;
    EXPECT_EQ(scannedBytes, (std::vector<std::int64_t>{step, 2 * step, 70 * MiB}));

    int progressCalls = 0;
    // A well-formed box: 8 bytes of header and 12 of payload make the 20 it states. The poll below
    // answers true at once, so the scan returns an empty list, without an error and before its
    // first report.
    blank.place(1 * MiB, be32(20) + "ftyp" + std::string(12, 'x'));
    EXPECT_TRUE(CardCarver()
                    .scan(
                        blank.path(), [] { return true; }, [&](const auto&) { ++progressCalls; })
                    .empty());
    EXPECT_EQ(progressCalls, 0);
}

TEST(CardCarver, ClipsBackToBackAndRegionsThatMustNotSwallowTheNextClip) {
    TestSupport::TemporaryFolder folder;
    const Clips clips(folder);
    const std::string movie = bytesOf(clips.movie);
    const auto size = std::int64_t(movie.size());
    const std::string frames = framesOf(clips.pictureOnly);

    const CardImage twice(folder / "twice.img", 4 * MiB);
    // The second movie starts on the very byte after the first, so an end that is off by one in
    // either direction would show in the findings.
    twice.place(0, movie);
    twice.place(size, movie);
    EXPECT_EQ(scanned(twice.path()),
              (std::vector<Finding>{{FindingKind::movie, 0, size, true},
                                    {FindingKind::movie, size, size, true}}));

    // A media-data box whose size was never written (0) ends after its last
    // frame, not at the next container or the end of the image.
    const std::string open = box("ftyp", "qt  " + be32(0)) + be32(0) + "mdat" + frames;
    const CardImage unsized(folder / "unsized.img", 8 * MiB);
    unsized.place(0, open);
    unsized.place(2 * MiB, movie);
    EXPECT_EQ(scanned(unsized.path()),
              (std::vector<Finding>{{FindingKind::movie, 0, std::int64_t(open.size()), false},
                                    {FindingKind::movie, 2 * MiB, size, true}}));

    // A headerless run stops at another clip's container, although that
    // clip's own frames follow.
    const CardImage run(folder / "run.img", 8 * MiB);
    // The 1000 filler bytes are neither a frame nor a container. They belong to no finding, and
    // the movie after them must still be found at its exact offset.
    run.place(0, frames + std::string(1000, 'g'));
    run.place(std::int64_t(frames.size()) + 1000, movie);
    EXPECT_EQ(scanned(run.path()),
              (std::vector<Finding>{
                  {FindingKind::orphanProRes, 0, lastFrameStart(frames), false},
                  {FindingKind::movie, std::int64_t(frames.size()) + 1000, size, true}}));
}

TEST(CardCarver, ARegionThatRunsOverOtherClipsEndsWhereTheyBegin) {
    TestSupport::TemporaryFolder folder;
    const Clips clips(folder);
    const std::string movie = bytesOf(clips.movie);
    const std::string mxf = bytesOf(clips.mxf);
    const std::string wave = bytesOf(clips.wave);
    // A movie whose media-data box claims 12 MiB it does not hold (a size
    // gone wrong, or a fragmented file): its span covers three clips.
    const std::string overlong =
        box("ftyp", "qt  " + be32(0)) + be32(12 * MiB) + "mdat" + framesOf(clips.pictureOnly);
    // The claimed 12 MiB fit inside this 16 MiB image, so the end of the image cannot be what
    // shortens the region; the MXF clip at 2 MiB must do it.
    const CardImage image(folder / "card.img", 16 * MiB);
    image.place(0, overlong);
    image.place(2 * MiB, mxf);
    image.place(4 * MiB, wave);
    image.place(6 * MiB, movie);

    const auto findings = scanned(image.path());
    EXPECT_EQ(findings, (std::vector<Finding>{
                            {FindingKind::movie, 0, 2 * MiB, false},
                            {FindingKind::mxf, 2 * MiB, std::int64_t(mxf.size()), true},
                            {FindingKind::wave, 4 * MiB, std::int64_t(wave.size()), true},
                            {FindingKind::movie, 6 * MiB, std::int64_t(movie.size()), true}}));
    // Stops here on a wrong count, because the loop below indexes the findings.
    ASSERT_EQ(findings.size(), 4u);
    const fs::path out = folder / "out";
    const std::vector<std::string> written{mxf, wave, movie};
    // Starts at 1 to pass over the shortened movie, hence the index - 1 into the expected bytes.
    // The index also serves as the clip's number in the output name.
    for (std::size_t index = 1; index < findings.size(); ++index) {
        SCOPED_TRACE(index);
        const auto outcome =
            CardCarver().extract(findings[index], image.path(), out, std::nullopt, int(index));
        ASSERT_TRUE(outcome.output && outcome.succeeded) << outcome.detail;
        EXPECT_EQ(outcome.method, "carve");
        EXPECT_EQ(bytesOf(*outcome.output), written[index - 1]) << "carved byte for byte";
    }

    // Frames of two recordings back to back are two runs, neither joined to the other.
    MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-t", "0.4", "-c:v",
                           "prores_ks", "-profile:v", "0", (folder / "wide.mov").string()});
    const std::string narrow = framesOf(clips.pictureOnly);
    const std::string wide = framesOf(folder / "wide.mov");
    const CardImage runs(folder / "runs.img", 4 * MiB);
    // The two recordings differ in picture size, 320x240 against 640x360, with no gap between
    // them. Each run leaves out its own last frame, so the second finding begins at the full
    // length of the narrow frames and not where the first finding ends.
    runs.place(0, narrow + wide);
    EXPECT_EQ(scanned(runs.path()),
              (std::vector<Finding>{{FindingKind::orphanProRes, 0, lastFrameStart(narrow), false},
                                    {FindingKind::orphanProRes, std::int64_t(narrow.size()),
                                     lastFrameStart(wide), false}}));
}

TEST(CardCarver, ATakeCutOffByAPowerLossEndsAfterItsLastFrame) {
    TestSupport::TemporaryFolder folder;
    const Clips clips(folder);
    // The reference has the same settings but another picture, so it is not the take itself under
    // another name.
    MediaFixtures::proResClip(folder / "reference.mov", 1, 1, "smptebars");
    // The take as the camera left it: its data box's size never written,
    // no index; the card holds its frames and sound up to the last frame.
    const std::string movie = bytesOf(clips.movie);
    std::string take =
        movie.substr(0, std::size_t(MediaFixtures::topLevelOffset(clips.movie, "moov")));
    // Offsets in the take equal those in the movie, since the cut was made behind this box and the
    // size is replaced four bytes for four.
    take.replace(std::size_t(MediaFixtures::topLevelOffset(clips.movie, "mdat")), 4, be32(0));
    const std::int64_t lastFrameEnd = MediaFixtures::lastVideoPacketEnd(clips.movie);
    ASSERT_GT(lastFrameEnd, 0);
    // Another day's clip of other settings, its start overwritten by the take.
    MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-f", "lavfi", "-i",
                           "sine=sample_rate=48000", "-t", "3", "-c:v", "prores_ks", "-profile:v",
                           "0", "-c:a", "pcm_s16le", (folder / "old.mov").string()});
    const std::string old = bytesOf(folder / "old.mov");
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(6 * MiB, '\0');
    for (auto& byte : noise) {
        byte = char(random());
    }

    // What lies behind the take must not change its length. The old clip is entered at
    // lastFrameEnd, as if the take had been written over its beginning, so its bytes resume in the
    // middle of its own data. It has to be longer than the take for that, or substr would throw;
    // it has three seconds of a larger picture against one.
    const struct {
        const char* name;
        std::string after;
    } cases[] = {
        {"followed by blank card space to the end", ""},
        {"followed by noise, then blank space", noise},
        {"followed by the rest of another day's clip",
         old.substr(std::size_t(lastFrameEnd), old.size() - std::size_t(lastFrameEnd))},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const fs::path name = folder / "card.img";
        const CardImage image(name, 64 * MiB);
        image.place(1 * MiB, take.substr(0, std::size_t(lastFrameEnd)) + each.after);
        const auto findings = scanned(image.path());
        ASSERT_FALSE(findings.empty());
        // Compares just the first finding: the old clip's remains may yield findings of their own,
        // and the test leaves those open.
        EXPECT_EQ(findings[0], (Finding{FindingKind::movie, 1 * MiB, lastFrameEnd, false}));

        const fs::path out = folder / "out";
        // Extraction never replaces a file, so an emptied folder lets each case start with the
        // same free names.
        fs::remove_all(out);
        const auto outcome =
            CardCarver().extract(findings[0], image.path(), out, folder / "reference.mov", 1);
        ASSERT_TRUE(outcome.succeeded) << outcome.detail;
        EXPECT_EQ(outcome.method, "carve + moov rebuild");
        // 25 frames at 25 per second make the 1.0 s of video. The sound behind the last frame was
        // cut away, which does not show at one decimal.
        EXPECT_EQ(outcome.detail,
                  findings[0].label() + " \u2014 recovered 25 frames (1.0s video, 1.0s audio)");
        EXPECT_EQ(MediaFixtures::decodedFrames(*outcome.output), 25);
        EXPECT_EQ(MediaFixtures::decodeErrors(*outcome.output), "");
        // The next case builds its image under the same name.
        fs::remove(name);
    }
}

TEST(CardCarver, AWAVWhoseSizesWereNeverWrittenEndsAtTheNextClip) {
    TestSupport::TemporaryFolder folder;
    const Clips clips(folder);
    const std::string movie = bytesOf(clips.movie);
    const std::string wave = bytesOf(clips.wave);
    ASSERT_EQ(wave.substr(36, 4), "data") << "a plain 44-byte header";
    // The recorder's placeholders, 0xFFFFFFFF, stand where the sizes go.
    std::string unsized = wave;
    // Read as sizes, these fields would reach almost 4 GiB, far beyond the image, so the start of
    // the movie is what marks the end of the sound. The finding has the right length but counts as
    // incomplete, which sends it to the repair.
    unsized.replace(4, 4, le32(0xFFFFFFFFu));
    unsized.replace(40, 4, le32(0xFFFFFFFFu));
    const CardImage image(folder / "card.img", 8 * MiB);
    image.place(0, unsized);
    image.place(std::int64_t(wave.size()), movie);

    const auto findings = scanned(image.path());
    EXPECT_EQ(findings,
              (std::vector<Finding>{{FindingKind::wave, 0, std::int64_t(wave.size()), false},
                                    {FindingKind::movie, std::int64_t(wave.size()),
                                     std::int64_t(movie.size()), true}}));
    ASSERT_EQ(findings.size(), 2u);
    const fs::path out = folder / "out";
    const auto sound = CardCarver().extract(findings[0], image.path(), out, std::nullopt, 1);
    ASSERT_TRUE(sound.succeeded) << sound.detail;
    EXPECT_EQ(sound.method, "carve + WAV size fix");
    // One second of 16-bit mono at 48000 samples is 96000 bytes, so the repair has to write 96000
    // as the data size and 96036 as the RIFF size of a 96044-byte file.
    EXPECT_EQ(bytesOf(*sound.output), wave) << "the sizes the recorder would have written";
    const auto picture = CardCarver().extract(findings[1], image.path(), out, std::nullopt, 2);
    ASSERT_TRUE(picture.succeeded) << picture.detail;
    EXPECT_EQ(bytesOf(*picture.output), movie);
}

TEST(CardCarver, AClipThatRunsPastTheImagesEndIsIncomplete) {
    TestSupport::TemporaryFolder folder;
    const Clips clips(folder);
    const struct {
        const char* name;
        const char* image;
        FindingKind kind;
        std::string bytes;
    } cases[] = {
        {"a movie", "movie.img", FindingKind::movie, bytesOf(clips.movie)},
        {"a WAV whose sizes are written", "wave.img", FindingKind::wave, bytesOf(clips.wave)},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Half of the clip is placed flush against the end of the image. For the 96044-byte WAVE
        // that is 48022 bytes from offset 4146282; its header promises more, and the finding must
        // stop at 4 MiB and be incomplete.
        const std::int64_t kept = std::int64_t(each.bytes.size()) / 2;
        const CardImage image(folder / each.image, 4 * MiB);
        image.place(4 * MiB - kept, each.bytes.substr(0, std::size_t(kept)));
        EXPECT_EQ(scanned(image.path()),
                  (std::vector<Finding>{{each.kind, 4 * MiB - kept, kept, false}}));
    }
}

TEST(CardCarver, ExtractedClipsArePlayableAndDamagedOnesAreRepaired) {
    TestSupport::TemporaryFolder folder;
    const Clips clips(folder);
    const std::string movie = bytesOf(clips.movie);
    const std::string withoutIndex =
        movie.substr(0, std::size_t(MediaFixtures::topLevelOffset(clips.movie, "moov")));
    const std::string frames = framesOf(clips.pictureOnly);
    const CardImage image(folder / "card.img", 12 * MiB);
    image.place(0, movie);
    image.place(2 * MiB, withoutIndex);
    image.place(4 * MiB, frames);
    image.place(6 * MiB, powerLossWave(clips.wave));
    image.place(8 * MiB, withoutIndex);
    const auto findings = scanned(image.path());
    ASSERT_EQ(findings.size(), 5u);

    const fs::path out = folder / "out";
    // Takes the name the first clip would get, so that clip has to move to "carved_001 2.mov".
    TestSupport::writeFile(out / "carved_001.mov", "an older carve");
    std::vector<RepairOutcome> outcomes;
    // The first four clips get a reference, the fifth none. It holds the same bytes as the second,
    // so the reference alone accounts for their different outcomes.
    for (std::size_t index = 0; index < 4; ++index) {
        outcomes.push_back(
            CardCarver().extract(findings[index], image.path(), out, clips.movie, int(index) + 1));
    }
    outcomes.push_back(CardCarver().extract(findings[4], image.path(), out, std::nullopt, 5));

    struct Expected {
        bool succeeded;
        fs::path output;
        std::string method;
    };
    // An intact clip keeps the plain carve name, while a repair adds its own suffix: "_recovered"
    // for a rebuilt movie, "_repaired" for a WAVE. A failed repair still names the raw carve as
    // its output, so the bytes are not lost.
    const std::vector<Expected> expected{
        {true, out / "carved_001 2.mov", "carve"},
        {true, out / "carved_002_recovered.mov", "carve + moov rebuild"},
        {true, out / "carved_003_recovered.mov", "carve + moov rebuild"},
        {true, out / "carved_004_repaired.wav", "carve + WAV size fix"},
        {false, out / "carved_005.mov", "carve + moov rebuild"},
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(outcomes[index].source, image.path());
        EXPECT_EQ(outcomes[index].succeeded, expected[index].succeeded) << outcomes[index].detail;
        EXPECT_EQ(outcomes[index].output, expected[index].output);
        EXPECT_EQ(outcomes[index].method, expected[index].method);
    }
    EXPECT_EQ(outcomes[0].detail, findings[0].label() + " \u2014 intact");
    EXPECT_EQ(bytesOf(out / "carved_001.mov"), "an older carve") << "nothing is replaced";
    EXPECT_EQ(bytesOf(out / "carved_001 2.mov"), movie);
    EXPECT_EQ(MediaFixtures::decodedFrames(out / "carved_001 2.mov"), 25);
    EXPECT_EQ(MediaFixtures::decodedFrames(out / "carved_002_recovered.mov"), 25);
    // The run holds 10 frames and the scan leaves out the last, so 9 are decoded.
    EXPECT_EQ(MediaFixtures::decodedFrames(out / "carved_003_recovered.mov"), 9)
        << "a headerless run leaves its last frame out";
    EXPECT_EQ(MediaFixtures::decodeErrors(out / "carved_003_recovered.mov"), "");
    EXPECT_EQ(outcomes[3].detail, findings[3].label() + " \u2014 1.0s of audio recovered");
    EXPECT_EQ(outcomes[4].detail, findings[4].label() +
                                      " \u2014 A healthy reference clip from the same camera is "
                                      "required: pick a healthy clip from the same camera");
    EXPECT_FALSE(fs::exists(out / "carved_002.mov")) << "a repaired carve is removed";
    EXPECT_TRUE(fs::exists(out / "carved_005.mov")) << "an unrepaired carve stays";
}

TEST(CardCarver, ASecondCarveIntoTheSameFolderKeepsTheFirstOnesFiles) {
    TestSupport::TemporaryFolder folder;
    const Clips clips(folder);
    MediaFixtures::proResClip(folder / "other.mov", 1, 1, "smptebars");
    const std::string movie = bytesOf(clips.movie);
    const std::string other = bytesOf(folder / "other.mov");
    const std::string otherWithoutIndex =
        other.substr(0, std::size_t(MediaFixtures::topLevelOffset(folder / "other.mov", "moov")));
    const CardImage first(folder / "first.img", 4 * MiB);
    first.place(0, movie);
    const CardImage second(folder / "second.img", 4 * MiB);
    // Needs a repair, so its raw carve is first written beside the first card's file and then
    // removed. Both cards number their first clip 1, which is what makes the names clash.
    second.place(0, otherWithoutIndex);
    second.place(2 * MiB, movie);

    const fs::path out = folder / "out";
    // Numbers the clips from 1 for each image. The reference is passed for intact clips too, which
    // are carved without a repair.
    const auto carveAll = [&](const CardImage& image) {
        std::vector<RepairOutcome> outcomes;
        const auto findings = scanned(image.path());
        for (std::size_t index = 0; index < findings.size(); ++index) {
            outcomes.push_back(CardCarver().extract(findings[index], image.path(), out,
                                                    folder / "other.mov", int(index) + 1));
        }
        return outcomes;
    };
    const auto firstCarve = carveAll(first);
    ASSERT_EQ(firstCarve.size(), 1u);
    EXPECT_EQ(firstCarve[0].output, out / "carved_001.mov");
    const auto secondCarve = carveAll(second);
    ASSERT_EQ(secondCarve.size(), 2u);
    // The free name is chosen for the raw carve, "carved_001 2.mov", and the repair's suffix is
    // added to that. Number 2 is still free, so the second clip keeps its plain name.
    EXPECT_EQ(secondCarve[0].output, out / "carved_001 2_recovered.mov") << secondCarve[0].detail;
    EXPECT_EQ(secondCarve[1].output, out / "carved_002.mov");

    EXPECT_EQ(bytesOf(out / "carved_001.mov"), movie) << "the first card's clip is kept";
    EXPECT_EQ(bytesOf(out / "carved_002.mov"), movie);
    EXPECT_EQ(MediaFixtures::decodedFrames(out / "carved_001 2_recovered.mov"), 25);
    EXPECT_FALSE(fs::exists(out / "carved_001 2.mov")) << "only this carve's own copy is removed";
    std::size_t files = 0;
    // The iterator lists hidden files too, so a leftover partial file would raise the count above
    // the three finished clips.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) {
        ++files;
    }
    EXPECT_EQ(files, 3u) << "and no partial file is left";
}

TEST(CardCarver, ACarveCutOffMidCopyLeavesNoFileUnderItsName) {
    TestSupport::TemporaryFolder folder;
    const CardImage image(folder / "card.img", 8 * MiB);
    image.place(0, std::string(8 * MiB, 'c'));
    // Written by hand, since a scan would find no clip in this filler; extraction copies whatever
    // region it is given.
    const Finding region{FindingKind::movie, 0, 8 * MiB, true};
    const fs::path out = folder / "out";
    fs::create_directories(out);
    // The child dies as a quit or a power loss would stop it: in the middle
    // of the copy, when its file passes the size limit.
    const auto child = TestSupport::runInChildProcess([&] {
        // The limit is 1 MiB for a copy of 8 MiB, and a write past it raises SIGXFSZ, which ends
        // the process by default. It is set in the child so that the test process keeps its own
        // limits. The core limit of 0 prevents a dump.
        const rlimit size{1 * MiB, 1 * MiB};
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::setrlimit(RLIMIT_CORE, &core);
        return CardCarver().extract(region, image.path(), out, std::nullopt, 1).detail;
    });
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "the copy was not cut off: " << child.answer;
    EXPECT_EQ(WTERMSIG(child.status), SIGXFSZ);
    EXPECT_FALSE(fs::exists(out / "carved_001.mov"));
    // The folder may be empty or hold a partial file, but nothing in it may look like a finished
    // clip.
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_EQ(entry.path().filename().string().front(), '.')
            << "only a hidden partial file: " << entry.path();
    }
}

TEST(CardCarver, ARegionTheImageCannotDeliverIsAFailureNotAShorterFile) {
    TestSupport::TemporaryFolder folder;
    const CardImage image(folder / "card.img", 1 * MiB);
    // The region starts at 512 KiB and asks for 1 MiB, but the image has just 512 KiB left from
    // there. The failure comes back in the outcome, without an output path, and not as an
    // exception.
    const Finding beyond{FindingKind::movie, 512 * 1024, 1 * MiB, true};
    const auto outcome =
        CardCarver().extract(beyond, image.path(), folder / "out", std::nullopt, 1);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.method, "carve");
    EXPECT_EQ(outcome.output, std::nullopt);
    EXPECT_EQ(outcome.detail,
              "I/O failed: could not read all the bytes to copy from " + image.path().string());
    EXPECT_FALSE(fs::exists(folder / "out" / "carved_001.mov"));

    const auto missing =
        CardCarver().extract(beyond, folder / "gone.img", folder / "out", std::nullopt, 1);
    EXPECT_EQ(missing.detail, "Not found: " + (folder / "gone.img").string());
}

TEST(CardCarver, FindingLabels) {
    // Sizes are divided by 1048576 and shown with one decimal: 1.5 MiB gives "1.5 MB", and 1024
    // bytes round to "0.0 MB".
    EXPECT_EQ((Finding{FindingKind::movie, 3 * MiB / 2, 5 * MiB, true}).label(),
              "QuickTime/MP4 @ 1.5 MB into image (5.0 MB)");
    EXPECT_EQ((Finding{FindingKind::orphanProRes, 0, 1024, false}).label(),
              "headerless ProRes run @ 0.0 MB into image (0.0 MB) \u2014 incomplete");
    EXPECT_EQ(fromRawValue<FindingKind>("MXF (Sony XAVC etc.)"), FindingKind::mxf);
    EXPECT_EQ(fromRawValue<FindingKind>("RIFF/WAVE"), std::nullopt);
    // A headerless run has no container of its own; it gets the movie extension, as its frames are
    // rebuilt into one.
    EXPECT_EQ(CardCarver::kindExtension(FindingKind::orphanProRes), "mov");
}
