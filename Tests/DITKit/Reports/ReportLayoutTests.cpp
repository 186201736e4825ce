/*
 * Pins how a report becomes styled lines of text before anything is drawn. columnWidths measures a
 * table, rowString pads or cuts cells to those widths, and paragraphs puts the rows together with
 * the title, summary and rule in page order. Lengths are counted in characters as the user sees
 * them, not in bytes or code points.
 */
#include "DITKit/Reports/ReportLayout.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
using namespace DITKit::ReportLayout;

namespace {

// Takes a string and not a char because "─" and "…" are several bytes long in UTF-8.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t index = 0; index < times; ++index) {
        text += piece;
    }
    return text;
}

} // namespace

TEST(ReportLayout, ColumnsAreAsWideAsTheirLongestTextUpToTheirCap) {
    const std::string thirty = repeated("x", 30);
    const Report::Table capped{
        {"A", "B", "C", "D", "E", "F", "G", "H"},
        {{repeated("x", 50), thirty, thirty, thirty, thirty, thirty, thirty, thirty}}};
    // The 50-character cell is capped at 44 and the 30-character ones at their own column's limit,
    // so this list is the full set of caps for eight columns.
    EXPECT_EQ(columnWidths(capped), (std::vector<std::size_t>{44, 12, 18, 12, 14, 10, 20, 20}));

    // Characters as the user sees them: a decomposed "é", a flag and a family
    // emoji are one each. Short rows leave their missing cells out.
    const Report::Table narrow{
        {"File", "Size"},
        {{"clip1", "e\u0301e\u0301"}, {"🇩🇪👨‍👩‍👧", "1.50 KB"}, {"ab"}}};
    // "clip1" gives 5 and "1.50 KB" gives 7; the flag and family cell counts as just 2.
    EXPECT_EQ(columnWidths(narrow), (std::vector<std::size_t>{5, 7}));
}

TEST(ReportLayout, RowsArePaddedCutAndJoinedByTwoSpaces) {
    struct Case {
        std::vector<std::string> cells;
        std::vector<std::size_t> widths;
        std::string text;
    };
    const std::string fifty = repeated("a", 45) + "b.mov";
    // A cut text keeps width - 1 characters and ends in "…", so 50 characters at width 44 become
    // 43 plus the ellipsis. A text that fits exactly is left whole. The last column is padded too,
    // and an empty cell of width 0 still gets its separator.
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
        {{}, {3}, ""},
        {{"", "x"}, {0, 1}, "  x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rowString(c.cells, c.widths), c.text);
    }
}

TEST(ReportLayout, ParagraphsFollowThePageOrderInTheirStyles) {
    // The expected date is a wall-clock text, so the zone is fixed first.
    TestSupport::useTimeZone("UTC");
    const Report report("Offload Report", "A001", {{"Reel / Card", "A001"}, {"Copies", "2"}},
                        Report::Table{{"File", "Size"}, {{"clip1", "1.50 KB"}, {"b", "2 B"}}},
                        Timestamp(std::chrono::seconds(1746100800)), "corvessa 0.1.0");
    // The columns are 5 and 7 wide, from "clip1" and "1.50 KB", which makes each row 14 characters
    // with its separator. Trailing padding is part of the expected rows.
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

    const Report bare("Storage Plan", std::nullopt, {}, std::nullopt, Timestamp(), "t");
    const auto lines = paragraphs(bare);
    ASSERT_EQ(lines.size(), 2u) << "no subtitle, no summary and no table add nothing";
    EXPECT_EQ(lines[1], (Paragraph{"t  ·  1970-01-01 00:00:00", toolAndDateStyle}));
}

TEST(ReportLayout, TheRuleSpansTheColumnsUpTo110Characters) {
    // The table has no rows, so the header texts alone set the widths; they must stay within the
    // column caps to arrive unchanged. Without subtitle and summary the lines are title, tool and
    // date, spacer, header, rule, which puts the rule at index 4.
    const auto ruleOf = [](std::vector<std::size_t> widths) {
        Report::Table table;
        for (const auto width : widths) {
            table.columns.push_back(repeated("h", width));
        }
        const Report report("T", std::nullopt, {}, table, Timestamp(), "t");
        return paragraphs(report)[4].text;
    };
    // The widths add up to 60 and the expected rule adds one character per column, giving 64; a
    // row joined by two spaces would be 66 long.
    EXPECT_EQ(ruleOf({20, 12, 18, 10}), repeated("─", 64));
    // The widths alone add up to 120, so the limit of 110 applies.
    EXPECT_EQ(ruleOf({44, 12, 18, 12, 14, 10, 10}), repeated("─", 110));
    EXPECT_EQ(ruleOf({}), "");
}
