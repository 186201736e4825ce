/*
 * Checks the report on a batch of transcodes: the settings as summary lines, then a table of
 * finished outputs followed by failures. One test gives every option, the other leaves out the
 * look, scale and operator and passes no clips, to pin the fallback texts.
 */
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/UserIdentity.h"
#include "DITKit/Transcode/TranscodePreset.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
using Field = Report::Field;
using Row = std::vector<std::string>;

TEST(TranscodeReport, SummarisesTheBatchAndListsEveryClip) {
    TestSupport::useTimeZone("UTC");
    const auto report = Report::transcode(
        TranscodePreset::proRes422HQ, std::string("FilmLook.cube"), 1920,
        {"/out/A001C001.mov", "/out/A001C002 2.mov", "/out/A001C004.mov"},
        {{"A001C003.mxf", "ffmpeg failed (1):\nInvalid data"}}, std::string("Ana"));
    EXPECT_EQ(report.title, "Transcode Report");
    EXPECT_EQ(report.subtitle, "ProRes 422 HQ");
    EXPECT_EQ(report.tool, "corvessa 0.1.0");
    // Rendered and Failed are the lengths of the two lists passed in. Generated is compared with
    // the report's own stamp, as the clock reading is not known beforehand.
    EXPECT_EQ(report.summary,
              (std::vector<Field>{{"Preset", "ProRes 422 HQ"},
                                  {"Edit system", "Resolve / Premiere"},
                                  {"Container", ".mov"},
                                  {"LUT", "FilmLook.cube"},
                                  {"Resolution", "long edge 1920px"},
                                  {"Rendered", "3"},
                                  {"Failed", "1"},
                                  {"Generated", localDateTimeText(report.generatedAt)},
                                  {"Operator", "Ana"}}));
    ASSERT_TRUE(report.table);
    EXPECT_EQ(report.table->columns, (Row{"Output", "Status"}));
    // Failures come after the outputs and are not sorted in among them, so A001C003 follows
    // A001C004. Outputs are cut to their file name, and an error message keeps its line break.
    EXPECT_EQ(report.table->rows,
              (std::vector<Row>{{"A001C001.mov", "RENDERED"},
                                {"A001C002 2.mov", "RENDERED"},
                                {"A001C004.mov", "RENDERED"},
                                {"A001C003.mxf", "FAILED — ffmpeg failed (1):\nInvalid data"}}));
}

TEST(TranscodeReport, WithoutLookScaleOrOperator) {
    const auto report = Report::transcode(TranscodePreset::h264Review, std::nullopt, std::nullopt,
                                          {}, {}, std::nullopt);
    EXPECT_EQ(report.subtitle, "H.264 Review");
    // The dot of H.264 stays in the file name; just the spaces are replaced.
    EXPECT_EQ(report.fileBase(), "Transcode_Report_H.264_Review");
    // Returns a marker for an absent line, so a missing label fails with a readable text. Both
    // returns have to be std::string, since a lambda without a declared return type must deduce
    // the same one from each.
    const auto value = [&](const std::string& label) {
        for (const auto& field : report.summary) {
            if (field.label == label) {
                return field.value;
            }
        }
        return std::string("(missing)");
    };
    EXPECT_EQ(value("Container"), ".mp4");
    EXPECT_EQ(value("LUT"), "none");
    EXPECT_EQ(value("Resolution"), "source");
    EXPECT_EQ(value("Rendered"), "0");
    EXPECT_EQ(value("Operator"), UserIdentity::current().fullName);
    // An empty batch still has a table, with columns and no rows.
    ASSERT_TRUE(report.table);
    EXPECT_TRUE(report.table->rows.empty());
}
