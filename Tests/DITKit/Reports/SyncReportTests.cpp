/*
 * Checks how a sync result becomes a report: video groups give one row apiece in their order, and
 * sound without a clip follows at the end. The first test packs the formatting edge cases into a
 * handful of clips, and the second covers an empty scan without a day. The helpers put the clips
 * under a folder, so the expected bare names also show that the path is dropped.
 */
#include "DITKit/Reports/Report.h"
#include "DITKit/Sync/SyncResult.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
using Field = Report::Field;
using Row = std::vector<std::string>;

namespace {

AudioClip sound(const std::string& name, std::optional<std::string> scene,
                std::optional<std::string> take) {
    return AudioClip{"/day/" + name, 0, 60, 48000, scene, take, {}, {}, {}};
}

// Without a timecode the report shows the start, in seconds, as a clock time instead.
VideoClip camera(const std::string& name, std::optional<Timecode> timecode, double start = 0) {
    return VideoClip{"/day/" + name, start, 10, FrameRate::fps25, timecode, 1920, 1080};
}

} // namespace

TEST(SyncReport, SummarisesTheScanAndListsEveryClipThenTheUnmatchedSound) {
    TestSupport::useTimeZone("UTC");
    SyncResult result;
    const auto tenAM = Timecode::parse("10:00:00:00", FrameRate::fps25);
    result.groups.push_back(
        {camera("A001.mov", tenAM), {{sound("T1.WAV", "12A", "3"), 1.234, 0.999}}});
    result.groups.push_back({camera("A002.mov", tenAM), {}});
    // Two sound files match this clip but just the first gets into the table; the second is not
    // listed as unmatched either. The start of 56.5 seconds rounds up to 00:00:57.
    result.groups.push_back({camera("A003.mov", std::nullopt, 56.5),
                             {{sound("T2.WAV", "12", std::nullopt), -0.5, 0.29},
                              {sound("T3.WAV", std::nullopt, std::nullopt), 0, 0.1}}});
    // 90000 seconds are 25 hours, and the clock time runs on past 24 instead of wrapping.
    result.groups.push_back(
        {camera("A004.mov", std::nullopt, 90000), {{sound("T4.WAV", std::nullopt, "3"), 0, 1.0}}});
    // An empty scene is still a scene and prints as "sc " with nothing after it, while an absent
    // one is left out.
    result.groups.push_back({camera("A005.mov", std::nullopt, 0),
                             {{sound("T5.WAV", std::string(), std::nullopt), 0, 0.5}}});
    result.unmatchedAudio = {sound("T9.WAV", "14", "1"),
                             sound("T10.WAV", std::nullopt, std::nullopt)};

    const auto report = Report::sync(result, std::string("Day 3"));
    EXPECT_EQ(report.title, "Sync Report");
    EXPECT_EQ(report.subtitle, "Day 3");
    EXPECT_EQ(report.tool, "corvessa 0.1.0");
    EXPECT_EQ(report.fileBase(), "Sync_Report_Day_3");
    // Synced counts clips with at least one match, not matches: four of the five clips, though
    // five sound files were matched.
    EXPECT_EQ(
        report.summary,
        (std::vector<Field>{
            {"Day", "Day 3"}, {"Video clips", "5"}, {"Synced", "4"}, {"Unmatched audio", "2"}}));
    ASSERT_TRUE(report.table);
    EXPECT_EQ(report.table->columns,
              (Row{"Clip", "TC", "Audio", "Offset", "Scene/Take", "Coverage"}));
    const std::vector<Row> rows{
        {"A001.mov", "10:00:00:00", "T1.WAV", "+1.23s", "sc 12A tk 3", "99%"},
        {"A002.mov", "10:00:00:00", "—", "", "", ""},
        // 0.29 × 100 lies just below 29 and is cut, not rounded; a sound file
        // that starts after the clip shows one sign.
        {"A003.mov", "00:00:57", "T2.WAV", "-0.50s", "sc 12", "28%"},
        {"A004.mov", "25:00:00", "T4.WAV", "+0.00s", "tk 3", "100%"},
        {"A005.mov", "00:00:00", "T5.WAV", "+0.00s", "sc ", "50%"},
        {"(unmatched)", "", "T9.WAV", "", "sc 14 tk 1", ""},
        {"(unmatched)", "", "T10.WAV", "", "", ""},
    };
    EXPECT_EQ(report.table->rows, rows);
}

TEST(SyncReport, WithoutADayTheReportIsDatedInstead) {
    TestSupport::useTimeZone("UTC");
    const auto report = Report::sync({}, std::nullopt);
    EXPECT_FALSE(report.subtitle);
    EXPECT_EQ(report.fileBase(), "Sync_Report");
    ASSERT_EQ(report.summary.size(), 4u);
    EXPECT_EQ(report.summary[0].label, "Day");
    // With no day given, the Day line holds the time of the report. Comparing with the report's
    // own stamp avoids a second clock reading that might fall in another second.
    EXPECT_EQ(report.summary[0].value, localDateTimeText(report.generatedAt));
    EXPECT_EQ(report.summary[1].value, "0");
    ASSERT_TRUE(report.table);
    EXPECT_TRUE(report.table->rows.empty());
}
