/*
 * Checks how speaker names and line assignments are edited and then written back to a transcript.
 * of() makes an editable set of speakers and lines, rename() and reassign() change it by id, and
 * applied() combines it with the original transcript to give a corrected one. While editing, a
 * line keeps its bucket's original label and the typed name stays with the speaker; the two meet
 * when a name is displayed or saved. That is why a line moved to "Speaker 1" before or after a
 * rename ends up under the new name.
 */
#include "QtPrinters.h"
#include "brenlo-app/Core/Transcript/TranscriptCorrections.h"

#include <gtest/gtest.h>

#include <functional>

namespace brenlo_app {
namespace {

using DITKit::AppearanceHint;
using DITKit::Transcript;
// Segments with this exact label, like those labelled "Sound", are kept out of the speakers list
// but can still be assigned to.
const std::string music = "\u266A Music";

/// Two speakers, a music line and a sound cue; a hint for each speaker.
Transcript run() {
    Transcript transcript;
    transcript.segments = {{"Speaker 1", 0.0, 0.9, "Hello."},
                           {"Speaker 2", 1.0, 1.9, "Hi there."},
                           {music, 2.0, 2.9, "\u266A la la \u266A"},
                           {"Speaker 1", 3.0, 3.9, "Bye."},
                           {"Sound", 4.0, 4.5, "[door slams]"}};
    // 864000 frames at 24 per second are 36000 seconds, or 10:00:00:00, which puts the hints'
    // timecodes a few frames into the first two lines.
    transcript.startTimecode = DITKit::Timecode(864000, DITKit::FrameRate::fps24);
    transcript.sourceName = "A001C003.mov";
    DITKit::SlateInfo slate;
    slate.scene = "12A";
    slate.take = "3";
    transcript.slate = slate;
    // One hint has a colour and the other has none, so after a merge the colour tells which hint
    // was kept.
    transcript.appearances = {
        {"Speaker 1", AppearanceHint{"Speaker 1", "10:00:00:05", 1, 1, "navy"}},
        {"Speaker 2", AppearanceHint{"Speaker 2", "10:00:01:05", 2, 1, std::nullopt}}};
    return transcript;
}

// One entry per segment, in order and with repeats, unlike distinctSpeakers().
std::vector<std::string> speakersOf(const Transcript& transcript) {
    std::vector<std::string> speakers;
    for (const auto& segment : transcript.segments) {
        speakers.push_back(segment.speaker);
    }
    return speakers;
}

TEST(TranscriptCorrections, FreshCorrectionsListTheSpeakersByFirstAppearance) {
    const auto corrections = TranscriptCorrections::of(run());
    ASSERT_EQ(corrections.speakers.size(), 2u);
    EXPECT_EQ(corrections.speakers[0].original, "Speaker 1");
    EXPECT_EQ(corrections.speakers[0].name, "Speaker 1");
    EXPECT_EQ(corrections.speakers[1].original, "Speaker 2");
    ASSERT_EQ(corrections.lines.size(), 5u) << "music and sound lines are lines too";
    EXPECT_EQ(corrections.lines[2].bucket, QString::fromStdString(music));
    EXPECT_EQ(corrections.lines[1].start, 1.0);
    EXPECT_EQ(corrections.lines[1].end, 1.9);
    EXPECT_EQ(corrections.lines[1].text, "Hi there.");
    // Both lines belong to "Speaker 1", yet their ids differ, so one can be moved without the
    // other.
    EXPECT_NE(corrections.lines[0].id, corrections.lines[3].id);
    EXPECT_EQ(corrections.appearancesByBucket, run().appearances);
    // Speakers come first, then "Sound", then music, although the music line precedes the sound
    // cue in the transcript.
    EXPECT_EQ(
        corrections.assignableBuckets(),
        (std::vector<QString>{"Speaker 1", "Speaker 2", "Sound", QString::fromStdString(music)}));

    Transcript tracks;
    // "Host" starts earlier at 0 but is listed second: first appearance means the order of the
    // segments, not their times.
    tracks.segments = {{"Guest", 2, 3, "b"}, {"Host", 0, 1, "a"}, {"Guest", 4, 5, "c"}};
    EXPECT_EQ(TranscriptCorrections::distinctSpeakers(tracks),
              (std::vector<std::string>{"Guest", "Host"}));

    Transcript musicOnly;
    musicOnly.segments = {{music, 0, 1, "\u266A"}, {"Sound", 1, 2, "(applause)"}};
    const auto onlyCues = TranscriptCorrections::of(musicOnly);
    EXPECT_TRUE(onlyCues.speakers.empty());
    EXPECT_EQ(onlyCues.assignableBuckets(),
              (std::vector<QString>{"Sound", QString::fromStdString(music)}));
}

TEST(TranscriptCorrections, ASaveWritesEveryLineUnderItsBucketsNewName) {
    using Edit = std::function<void(TranscriptCorrections&)>;
    // The edit runs after this call has returned, so it captures its arguments by copy. The
    // speaker is given by index and its id looked up when the edit runs, because each row works on
    // fresh corrections.
    const auto name = [](std::size_t speaker, QString text) -> Edit {
        return [=](TranscriptCorrections& corrections) {
            corrections.rename(corrections.speakers.at(speaker).id, text);
        };
    };
    const auto move = [](std::size_t line, QString bucket) -> Edit {
        return [=](TranscriptCorrections& corrections) {
            corrections.reassign(corrections.lines.at(line).id, bucket);
        };
    };
    const QString musicBucket = QString::fromStdString(music);
    struct Row {
        const char* what;
        std::vector<Edit> edits;
        // The expected label of each of the five segments, in order.
        std::vector<std::string> speakers;
        /// Hint key → the colour of the hint kept there.
        std::map<std::string, std::optional<std::string>> hints;
    };
    const Row rows[]{
        {"no edits",
         {},
         {"Speaker 1", "Speaker 2", music, "Speaker 1", "Sound"},
         {{"Speaker 1", "navy"}, {"Speaker 2", std::nullopt}}},
        {"a rename",
         {name(0, "Anna")},
         {"Anna", "Speaker 2", music, "Anna", "Sound"},
         {{"Anna", "navy"}, {"Speaker 2", std::nullopt}}},
        {"blank names keep the run's labels",
         {name(0, "   "), name(1, "")},
         {"Speaker 1", "Speaker 2", music, "Speaker 1", "Sound"},
         {{"Speaker 1", "navy"}, {"Speaker 2", std::nullopt}}},
        {"surrounding spaces and tabs are never written",
         {name(0, " \tAnna Maria  \t"), name(1, "Ben\t")},
         {"Anna Maria", "Ben", music, "Anna Maria", "Sound"},
         {{"Anna Maria", "navy"}, {"Ben", std::nullopt}}},
        {"two speakers given one name merge, with one hint",
         {name(0, "Anna"), name(1, "Anna ")},
         {"Anna", "Anna", music, "Anna", "Sound"},
         {{"Anna", "navy"}}},
        {"a line moved to the music",
         {move(1, musicBucket)},
         {"Speaker 1", music, music, "Speaker 1", "Sound"},
         {{"Speaker 1", "navy"}, {"Speaker 2", std::nullopt}}},
        {"and back to its speaker, renamed",
         {move(1, musicBucket), name(1, "Ben"), move(1, "Speaker 2")},
         {"Speaker 1", "Ben", music, "Speaker 1", "Sound"},
         {{"Speaker 1", "navy"}, {"Ben", std::nullopt}}},
        {"a music line given to a speaker takes the speaker's new name",
         {move(2, "Speaker 1"), name(0, "Anna")},
         {"Anna", "Speaker 2", "Anna", "Anna", "Sound"},
         {{"Anna", "navy"}, {"Speaker 2", std::nullopt}}},
        {"a name changed back restores the run's label",
         {name(0, "Anna"), name(0, "Speaker 1")},
         {"Speaker 1", "Speaker 2", music, "Speaker 1", "Sound"},
         {{"Speaker 1", "navy"}, {"Speaker 2", std::nullopt}}},
    };
    const auto original = run();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto corrections = TranscriptCorrections::of(original);
        for (const auto& edit : row.edits) {
            edit(corrections);
        }
        // Compared after the save, to show that applied() leaves the corrections as they were.
        const auto before = corrections;
        const auto corrected = corrections.applied(original);
        EXPECT_EQ(corrections, before) << "a save changes none of the edits";
        EXPECT_EQ(speakersOf(corrected), row.speakers);
        std::map<std::string, std::optional<std::string>> hints;
        for (const auto& [key, hint] : corrected.appearances) {
            EXPECT_EQ(hint.speaker, key) << "a moved hint names its new speaker";
            hints[key] = hint.clothingColor;
        }
        EXPECT_EQ(hints, row.hints);
        // Segment 1 is the one the rows move and rename, so its times and text are checked to show
        // that just the label changes.
        EXPECT_EQ(corrected.segments[1].startSeconds, 1.0);
        EXPECT_EQ(corrected.segments[1].endSeconds, 1.9);
        EXPECT_EQ(corrected.segments[1].text, "Hi there.");
        EXPECT_EQ(corrected.startTimecode, original.startTimecode);
        EXPECT_EQ(corrected.sourceName, original.sourceName);
        EXPECT_EQ(corrected.slate, original.slate);
        // Starts from the original again, not from the corrected transcript, because the lines'
        // buckets refer to the run's own labels.
        EXPECT_EQ(speakersOf(corrections.applied(original)), row.speakers)
            << "saving again gives the same transcript";
    }
}

TEST(TranscriptCorrections, DisplayNamesFollowTheTypedNamesAtOnce) {
    auto corrections = TranscriptCorrections::of(run());
    // The result tells whether something changed. The name is trimmed, so typing the same text
    // again gives false, as does an id no speaker has.
    EXPECT_TRUE(corrections.rename(corrections.speakers[0].id, "  Anna  "));
    EXPECT_FALSE(corrections.rename(corrections.speakers[0].id, "  Anna  ")) << "no change";
    EXPECT_FALSE(corrections.rename(QUuid::createUuid(), "Ben"));
    // Blanking the name counts as a change, although the label shown stays "Speaker 2", as the
    // rows below check.
    EXPECT_TRUE(corrections.rename(corrections.speakers[1].id, " \t "));
    struct Row {
        QString bucket;
        QString shown;
    };
    // A bucket without a speaker entry, even an unknown one such as "Nobody", is shown under its
    // own label.
    const Row rows[]{{"Speaker 1", "Anna"},
                     {"Speaker 2", "Speaker 2"},
                     {"Sound", "Sound"},
                     {QString::fromStdString(music), QString::fromStdString(music)},
                     {"Nobody", "Nobody"}};
    for (const auto& row : rows) {
        EXPECT_EQ(corrections.displayName(row.bucket), row.shown) << row.bucket.toStdString();
    }

    const auto before = corrections;
    EXPECT_FALSE(corrections.reassign(QUuid::createUuid(), "Sound"));
    EXPECT_EQ(corrections, before) << "an id no line has changes nothing";
    // "Anyone" is not among the assignable buckets and is accepted all the same, so reassign()
    // checks the line's id but not the bucket.
    EXPECT_TRUE(corrections.reassign(corrections.lines[0].id, "Anyone"));
    EXPECT_EQ(corrections.lines[0].bucket, "Anyone") << "a bucket is taken as given";
}

} // namespace
} // namespace brenlo_app
