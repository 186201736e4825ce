/*
 * Holds the text layout of a report to exact results, as paragraphs and lines of characters rather
 * than as a drawn page. The tests go from the parts to the whole: columnWidths measures a table's
 * columns, columnPlaces also puts each on a band, rowLines turns a row's cells into padded lines
 * for those places, and paragraphs lists a full report with its styles. Lengths are counted in
 * characters as the user sees them, so the expected numbers are not byte counts.
 */
#include "DITKit/Reports/ReportLayout.h"
#include "DITKit/Support/Unicode.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
using namespace DITKit::ReportLayout;

namespace {

// The count is of pieces, not bytes, so a character of several bytes such as "─" can be repeated
// to a given width.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t index = 0; index < times; ++index) {
        text += piece;
    }
    return text;
}

/// Cut columns of these widths, all on a row's first line.
std::vector<ColumnPlace> sideBySide(const std::vector<std::size_t>& widths) {
    std::vector<ColumnPlace> places;
    for (const auto width : widths) {
        // The three values are the width, whether the column is whole, and its band, counted from
        // 0.
        places.push_back({width, false, 0});
    }
    return places;
}

std::string withoutPadding(std::string line) {
    // For a line of spaces alone the search gives npos, and npos + 1 is 0, so the line becomes
    // empty.
    return line.erase(line.find_last_not_of(' ') + 1);
}

} // namespace

TEST(ReportLayout, ColumnsAreAsWideAsTheirLongestTextUpToTheirCap) {
    const std::string thirty = repeated("x", 30);
    const Report::Table capped{
        {"A", "B", "C", "D", "E", "F", "G", "H"},
        {{repeated("x", 50), thirty, thirty, thirty, thirty, thirty, thirty, thirty}}};
    // The caps belong to positions, not to headings: the first column is cut from 50 to 44, the
    // others from 30 to 12, 18, 12, 14, 10, 20 and 20.
    EXPECT_EQ(columnWidths(capped), (std::vector<std::size_t>{44, 12, 18, 12, 14, 10, 20, 20}));

    // Characters as the user sees them: a decomposed "é", a flag and a family
    // emoji are one each. Short rows leave their missing cells out.
    const Report::Table narrow{
        {"File", "Size"},
        {{"clip1", "e\u0301e\u0301"}, {"🇩🇪👨‍👩‍👧", "1.50 KB"}, {"ab"}}};
    EXPECT_EQ(columnWidths(narrow), (std::vector<std::size_t>{5, 7}));

    // A whole column has no cap.
    Report::Table whole = capped;
    // These are column indexes from 0: the third and seventh columns grow from 18 and 20 to their
    // full 30, while the other six keep their caps.
    whole.wholeColumns = {2, 6};
    EXPECT_EQ(columnWidths(whole), (std::vector<std::size_t>{44, 12, 30, 12, 14, 10, 30, 20}));
}

TEST(ReportLayout, RowsArePaddedCutAndJoinedByTwoSpaces) {
    struct Case {
        std::vector<std::string> cells;
        std::vector<std::size_t> widths;
        std::string text;
    };
    const std::string fifty = repeated("a", 45) + "b.mov";
    // The ellipsis counts towards the width: 50 characters in 44 leave 43 and "…", and "more than
    // twelve" in 12 leaves 11 and "…". The last column is padded too, so "Size" in 7 ends in three
    // spaces. An empty cell of width 0 still gets its two joining spaces.
    const Case cases[]{
        {{"File", "Size"}, {5, 7}, "File   Size   "},
        {{fifty}, {44}, repeated("a", 43) + "…"},
        {{"exactly"}, {7}, "exactly"},
        // A cut never splits a character the user sees.
        {{"e\u0301e\u0301e\u0301e\u0301"}, {3}, "e\u0301e\u0301…"},
        {{"🇩🇪🇩🇪"}, {2}, "🇩🇪🇩🇪"},
        // Cells past the last column are 12 wide; missing cells are left out.
        {{"a", "b", "extra"}, {1, 1}, "a  b  extra       "},
        {{"a", "b", "more than twelve"}, {1, 1}, "a  b  more than t…"},
        {{"a"}, {3, 3, 3}, "a  "},
        {{"", "x"}, {0, 1}, "  x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rowLines(c.cells, sideBySide(c.widths)), std::vector<std::string>{c.text});
    }
    // A row without cells gives no line at all, not a blank one.
    EXPECT_EQ(rowLines({}, sideBySide({3})), std::vector<std::string>{});
}

// Digests and derivations are what a reader checks against: the PDF shows
// them whole, and no line of the table runs past the frame.
TEST(ReportLayout, WholeColumnsAreNeverCutAndTheTableStaysInsideTheLine) {
    const std::string sha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    const std::string md5 = "9e107d9d372bb6826bd81d3542a419d6";
    const std::string derivation = "≈92 min/card · 7 per camera/day · held 2 days until backups "
                                   "verified · incl. 2 spares";
    struct Case {
        const char* what;
        Report::Table table;
        std::vector<ColumnPlace> places;
        std::vector<std::string> lines; // of the first row, without their end padding
    };
    // A line holds 95 characters, with two spaces between columns and four before a lower band.
    // The sha256 digest would end at 29 + 2 + 7 + 2 + 64 = 104, so it moves down. The derivation
    // starts after 12 + 2 + 28 + 2 = 44 characters and gets the remaining 51. In the last case
    // four columns take 85, and 2 + 11 more would make 98.
    const Case cases[]{
        {"a sha256 digest moves to its own band, whole, and the columns after it follow",
         {{"File", "Size", "sha256", "Status"},
          {{"A001/A001C001_230501_R1AB.mov", "3.20 GB", sha256, "VERIFIED"}},
          {2}},
         {{29, false, 0}, {7, false, 0}, {64, true, 1}, {8, false, 1}},
         {"A001/A001C001_230501_R1AB.mov  3.20 GB", "    " + sha256 + "  VERIFIED"}},
        {"an md5 digest fits beside the file name",
         {{"File", "Size", "md5", "Status"}, {{"A001C001.mxf", "1.50 KB", md5, "VERIFIED"}}, {2}},
         {{12, false, 0}, {7, false, 0}, {32, true, 0}, {8, false, 0}},
         {"A001C001.mxf  1.50 KB  " + md5 + "  VERIFIED"}},
        {"a derivation wraps at its spaces beside the columns before it",
         {{"Item", "Quantity", "Notes"},
          {{"Camera cards", "30 × CFexpress Type B 512 GB", derivation}},
          {1, 2}},
         {{12, false, 0}, {28, true, 0}, {51, true, 0}},
         {"Camera cards  30 × CFexpress Type B 512 GB  ≈92 min/card · 7 per camera/day · held 2 "
          "days until",
          repeated(" ", 44) + "backups verified · incl. 2 spares"}},
        {"a word longer than a whole line is broken where the line ends",
         {{"Digest"}, {{repeated("f", 100)}}, {0}},
         {{95, true, 0}},
         {repeated("f", 95), "fffff"}},
        {"cut columns that do not fit on the line continue on a band below",
         {{"Clip", "TC", "Audio", "Offset", "Scene/Take", "Coverage"},
          {{repeated("c", 44), "01:00:00:00", repeated("a", 18), "+1.50s", "sc 12A tk 3", "99%"}}},
         {{44, false, 0},
          {11, false, 0},
          {18, false, 0},
          {6, false, 0},
          {11, false, 1},
          {8, false, 1}},
         {repeated("c", 44) + "  01:00:00:00  " + repeated("a", 18) + "  +1.50s",
          "    sc 12A tk 3  99%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto places = columnPlaces(c.table);
        EXPECT_EQ(places, c.places);
        const auto lines = rowLines(c.table.rows[0], places);
        std::vector<std::string> shown;
        for (const auto& line : lines) {
            EXPECT_LE(graphemeCount(line), tableLineLength) << line;
            shown.push_back(withoutPadding(line));
        }
        EXPECT_EQ(shown, c.lines);
        // The header stands on the same bands, so every column stays aligned.
        const auto header = rowLines(c.table.columns, places);
        // Bands count from 0 and the last column stands on the lowest, so its band + 1 is the
        // number of header lines. A row can have more lines than its header, as the wrapped
        // derivation does, so the loop runs over the header's.
        ASSERT_EQ(header.size(), static_cast<std::size_t>(places.back().band + 1));
        for (std::size_t line = 0; line < header.size(); ++line) {
            EXPECT_EQ(graphemeCount(header[line]), graphemeCount(lines[line]));
        }
    }
}

TEST(ReportLayout, ParagraphsFollowThePageOrderInTheirStyles) {
    TestSupport::useTimeZone("UTC");
    const Report report("Offload Report", "A001", {{"Reel / Card", "A001"}, {"Copies", "2"}},
                        Report::Table{{"File", "Size"}, {{"clip1", "1.50 KB"}, {"b", "2 B"}}},
                        Timestamp(std::chrono::seconds(1746100800)), "corvessa 0.1.0");
    const std::vector<Paragraph> expected{
        {"Offload Report", titleStyle},
        {"A001", subtitleStyle},
        {"corvessa 0.1.0  ·  2025-05-01 12:00:00", toolAndDateStyle},
        {"Reel / Card:  A001", summaryStyle},
        {"Copies:  2", summaryStyle},
        {"", spacerStyle},
        {"File   Size   ", tableHeaderStyle},
        {repeated("─", 5 + 7 + 2), ruleStyle},
        {"clip1  1.50 KB", tableRowStyle},
        {"b      2 B    ", tableRowStyle},
    };
    EXPECT_EQ(paragraphs(report), expected);

    // With its optional parts left out, a report keeps two paragraphs: the title and the line with
    // tool and date. A default Timestamp is the epoch.
    const Report bare("Storage Plan", std::nullopt, {}, std::nullopt, Timestamp(), "t");
    const auto lines = paragraphs(bare);
    ASSERT_EQ(lines.size(), 2u) << "no subtitle, no summary and no table add nothing";
    EXPECT_EQ(lines[1], (Paragraph{"t  ·  1970-01-01 00:00:00", toolAndDateStyle}));
}

TEST(ReportLayout, TheRuleSpansTheWidestBandOfColumns) {
    const auto ruleOf = [](std::vector<std::size_t> widths) {
        Report::Table table;
        for (const auto width : widths) {
            table.columns.push_back(repeated("h", width));
        }
        const Report report("T", std::nullopt, {}, table, Timestamp(), "t");
        // Without subtitle and summary the rule is the fifth paragraph, after the title, the tool
        // and date, the spacer and the header. A header on two bands is still one paragraph, so
        // the index holds for it as well.
        return paragraphs(report)[4].text;
    };
    // The rule is as long as the widths plus one for each column: 20 + 12 + 18 + 10 + 4 = 64.
    EXPECT_EQ(ruleOf({20, 12, 18, 10}), repeated("─", 64));
    // 44 to 12 stand on the first band (86 wide, and 4 columns), 14 and both 10s on the second.
    EXPECT_EQ(ruleOf({44, 12, 18, 12, 14, 10, 10}), repeated("─", 90));
    // A table without columns still has its rule paragraph, with empty text.
    EXPECT_EQ(ruleOf({}), "");
}
