/*
 * Checks the wording of the sync page by calling SyncText on hand-made scan results, with no scan,
 * file or ffmpeg process behind them. The builders make clips and groups with known values, and
 * resultsOf turns a whole DITKit::SyncResult into the page's panels. The tables pair an input with
 * its exact text, so a change of wording, rounding or plural shows as one failing row. The last
 * test ties the line counts that size the list to the rows themselves.
 */
#include "brenlo-app/Core/Sync/SyncTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brenlo_app {
namespace {

using DITKit::AudioClip;
using DITKit::SyncGroup;

AudioClip sound(std::optional<std::string> scene, std::optional<std::string> take,
                std::vector<std::string> tracks) {
    return AudioClip{"/day/T1.WAV", 0, 60, 48000, scene, take, {}, {}, std::move(tracks)};
}

// One camera clip with `matches` identical sounds, each at offset 0 and coverage 1. Zero matches
// gives an unsynced clip.
SyncGroup groupOf(std::size_t matches) {
    SyncGroup group{{"/day/A001.mov", 0, 10, DITKit::FrameRate::fps25, std::nullopt, 1920, 1080},
                    {}};
    for (std::size_t i = 0; i < matches; ++i) {
        group.audio.push_back({sound({}, {}, {}), 0, 1});
    }
    return group;
}

/// The result panels of `result`, a scan of "Day 3".
SyncResultTexts resultsOf(DITKit::SyncResult result) {
    // The result came in by value, so a caller can change its own copy for a second call while
    // earlier texts keep the old counts.
    return SyncText::results(std::make_shared<const DITKit::SyncResult>(std::move(result)),
                             "Day 3");
}

TEST(SyncTexts, MatchLine) {
    struct Case {
        double offset;
        AudioClip clip;
        const char* line;
    };
    // An absent scene or take drops its part, but an empty string keeps the label with nothing
    // after it, as the last row shows.
    const Case cases[]{
        {1.5, sound("12A", "3", {"Boom", "Lav 1"}), "+1.50s · sc 12A · tk 3 · Boom, Lav 1"},
        {1.5, sound({}, {}, {}), "+1.50s"},
        {-0.5, sound({}, "2", {}), "-0.50s · tk 2"},
        {0, sound("", "", {"Mix"}), "+0.00s · sc  · tk  · Mix"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncText::metaLine({c.clip, c.offset, 1}), c.line);
    }
}

TEST(SyncTexts, CoverageAndItsColour) {
    struct Case {
        double coverage;
        const char* text;
        bool green;
    };
    // Percentages are cut, not rounded: 0.999 shows 99%, and 0.29 shows 28% because 0.29 * 100
    // comes out just below 29 in floating point. 0.95 is not yet green, 0.96 is.
    const Case cases[]{{0.95, "95%", false}, {0.96, "96%", true},  {0.999, "99%", true},
                       {1.0, "100%", true},  {0.29, "28%", false}, {0, "0%", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(SyncText::coverage(c.coverage), c.text) << c.coverage;
        EXPECT_EQ(SyncText::isWellCovered(c.coverage), c.green) << c.coverage;
    }
}

TEST(SyncTexts, CountsOfTakesClipsAndButtons) {
    // The count is matches minus one, since the best take has its own line: 2 matches give 1 more,
    // and 0 or 1 give no line.
    EXPECT_FALSE(SyncText::moreTakes(groupOf(0)));
    EXPECT_FALSE(SyncText::moreTakes(groupOf(1)));
    EXPECT_EQ(SyncText::moreTakes(groupOf(2)), "+1 more take overlap");
    EXPECT_EQ(SyncText::moreTakes(groupOf(3)), "+2 more takes overlap");

    const auto empty = resultsOf({});
    EXPECT_FALSE(empty.allSynced) << "no clips is no success";
    EXPECT_EQ(empty.nothingFound, "No camera clips or sound files were found in Day 3.");
    EXPECT_FALSE(empty.hasUnmatched);
    EXPECT_EQ(empty.createButton, "Create 0 Synced Clips");
    DITKit::SyncResult soundOnly;
    soundOnly.unmatchedAudio.push_back(sound({}, {}, {}));
    EXPECT_EQ(resultsOf(soundOnly).nothingFound, "No camera clips were found in Day 3.");

    DITKit::SyncResult result;
    for (int i = 0; i < 10; ++i) {
        // Groups 0 to 6 get a sound and 7 to 9 none: 10 clips, 7 synced.
        result.groups.push_back(groupOf(i < 7 ? 1 : 0));
    }
    for (int i = 0; i < 25; ++i) {
        result.unmatchedAudio.push_back(sound({}, {}, {}));
        result.unmatchedAudio.back().url = "/day/U" + std::to_string(i) + ".WAV";
    }
    const auto texts = resultsOf(result);
    EXPECT_EQ(texts.groupedBadge, "10 clips · 7 synced · 25 audio unmatched");
    EXPECT_FALSE(texts.allSynced);
    EXPECT_FALSE(texts.nothingFound);
    // Dropping the three clips without sound leaves 7 of 7 synced; the 25 unmatched sounds do not
    // count against success.
    result.groups.resize(7);
    EXPECT_TRUE(resultsOf(result).allSynced);
    EXPECT_EQ(texts.syncedCount, 7u);
    EXPECT_EQ(texts.createButton, "Create 7 Synced Clips");
    EXPECT_EQ(SyncText::createButton(1), "Create 1 Synced Clip");
    EXPECT_EQ(SyncText::muxProgress(2, 7), "Muxing 2/7…");

    EXPECT_TRUE(texts.hasUnmatched);
    // The list stops at 20 names while the badge still counts 25.
    ASSERT_EQ(texts.unmatched.size(), 20);
    EXPECT_EQ(texts.unmatched.front(), "U0.WAV");
    EXPECT_EQ(texts.unmatched.back(), "U19.WAV");
}

TEST(SyncTexts, AMuxStatusSaysWhyAClipIsMissing) {
    struct Case {
        SyncedClipMux::Tally tally;
        StatusLine status;
    };
    // A tally holds the clips created, the clips tried, then three failure counts: no samples,
    // ffmpeg failed, file not created. A count of 0 adds no sentence, and the flag is true when
    // created equals tried, even for 0 of 0. In the fifth row 2 + 2 + 1 failures explain the 5
    // missing clips.
    const Case cases[]{
        {{3, 3}, {"Created 3 of 3 synced clips in Synced.", true}},
        {{1, 1}, {"Created 1 of 1 synced clip in Synced.", true}},
        {{0, 0}, {"Created 0 of 0 synced clips in Synced.", true}},
        {{2, 3, 1, 0, 0},
         {"Created 2 of 3 synced clips in Synced. 1 clip not made: its sound file holds no "
          "samples.",
          false}},
        {{0, 5, 2, 2, 1},
         {"Created 0 of 5 synced clips in Synced. 2 clips not made: their sound files hold no "
          "samples. ffmpeg failed on 2 clips. 1 clip could not be created in Synced.",
          false}},
        {{1, 2, 0, 1, 0},
         {"Created 1 of 2 synced clips in Synced. ffmpeg failed on 1 clip.", false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncText::muxStatus(c.tally, "Synced"), c.status);
    }
}

TEST(SyncTexts, GroupLines) {
    auto matched = groupOf(2);
    matched.audio[0].audioOffset = 1.5;
    matched.audio[0].coverage = 0.999;
    // 900000 frames at 25 fps are 36000 seconds, shown as 10:00:00:00.
    matched.video.startTimecode = DITKit::Timecode(900000, DITKit::FrameRate::fps25);
    EXPECT_EQ(SyncText::groupLines(matched),
              (SyncGroupLines{"A001.mov", "10:00:00:00",
                              SyncGroupLines::Match{"T1.WAV", "+1.50s", "99%", true},
                              "+1 more take overlap"}));
    EXPECT_EQ(SyncText::groupLines(groupOf(0)),
              (SyncGroupLines{"A001.mov", "no TC", std::nullopt, std::nullopt}));
}

// The list sizes its rows by the counts alone, before any row is made: each
// count is that of the lines the row shows.
TEST(SyncTexts, EachGroupsLineCountIsThatOfItsRow) {
    DITKit::SyncResult day;
    for (std::size_t matches = 0; matches < 4; ++matches) {
        day.groups.push_back(groupOf(matches));
    }
    const auto texts = resultsOf(day);
    // Indexed by the number of matches: a row has 2 lines even without a sound, and the line for
    // more takes adds a third from 2 matches on.
    const int expected[]{2, 2, 3, 3};
    ASSERT_EQ(texts.groups.size(), 4u);
    ASSERT_EQ(texts.groupLineCounts.size(), 4u);
    for (std::size_t row = 0; row < 4; ++row) {
        const auto lines = texts.groups[row];
        EXPECT_EQ(texts.groupLineCounts[row], expected[row]) << row << " matches";
        EXPECT_EQ(texts.groupLineCounts[row], lines.best && lines.moreTakes ? 3 : 2)
            << row << " matches";
        EXPECT_EQ(texts.groups[row], lines) << "a row made again is the same";
    }
}

} // namespace
} // namespace brenlo_app
