#pragma once

#include "DITKit/Reports/Report.h"

#include <cstddef>
#include <string>
#include <vector>

// The text of a report's PDF: its paragraphs with their styles, and the table
// set as fixed-width columns of characters for a monospaced font.
namespace DITKit::ReportLayout {

enum class Font {
    /// The user-interface font.
    regular,
    /// Its bold weight.
    bold,
    /// Lines up the padded table columns.
    monospaced
};

/// Sizes in PDF points (1/72 inch).
struct Style {
    Font font;
    double size;
    double spaceAfter;

    friend bool operator==(const Style&, const Style&) = default;
};

inline constexpr Style titleStyle{Font::bold, 22, 2};
inline constexpr Style subtitleStyle{Font::regular, 13, 2};
inline constexpr Style toolAndDateStyle{Font::regular, 9, 12};
inline constexpr Style summaryStyle{Font::regular, 11, 2};
inline constexpr Style spacerStyle{Font::regular, 6, 6};
inline constexpr Style tableHeaderStyle{Font::monospaced, 9, 2};
inline constexpr Style ruleStyle{Font::monospaced, 9, 2};
inline constexpr Style tableRowStyle{Font::monospaced, 9, 1};

/// One paragraph of the document text: a line, or the lines of a table row
/// joined by line feeds. The typesetter wraps a line wider than the page,
/// and keeps a paragraph that fits on one page on one page.
struct Paragraph {
    std::string text;
    Style style;

    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

/// Characters of the table font (9 points, monospaced at 0.602 em) that one
/// line of the 516-point frame holds.
inline constexpr std::size_t tableLineLength = 95;

/// Where a column stands in each row of the table. The columns are set side
/// by side in bands: a row shows its first band on its first line and each
/// further band on the lines below, indented, so that no line runs past the
/// frame and the columns stay aligned from row to row.
struct ColumnPlace {
    std::size_t width;
    /// The column's cells are shown whole, wrapped at spaces inside its width
    /// where they are longer; the cells of other columns are cut.
    bool whole;
    std::size_t band;

    friend bool operator==(const ColumnPlace&, const ColumnPlace&) = default;
};

/// Per column, the most characters (as the user sees them) of its header and
/// its cells; capped at 44, 12, 18, 12, 14, 10 and then 20, except for the
/// table's whole columns.
std::vector<std::size_t> columnWidths(const Report::Table& table);

/// The columns in their bands. A column starts a new band where it does not
/// fit beside the ones before it; a whole column that is too long for the
/// line takes the room that is left instead, when its longest word fits
/// there, and wraps.
std::vector<ColumnPlace> columnPlaces(const Report::Table& table);

/// The lines of one row (or of the header): each cell padded to its width,
/// a cut cell shortened to one character less and "…", the cells of a band
/// joined by two spaces, the bands after the first indented. Cells past the
/// last column are 12 wide, cut, on the last band; a missing cell is left
/// out, and a band without any cell of the row gives it no line.
std::vector<std::string> rowLines(const std::vector<std::string>& cells,
                                  const std::vector<ColumnPlace>& places);

/// The title block, the summary lines and the table, in page order.
std::vector<Paragraph> paragraphs(const Report& report);

} // namespace DITKit::ReportLayout
