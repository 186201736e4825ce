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

/// One line of the document text; the typesetter wraps it when it is wider
/// than the page.
struct Paragraph {
    std::string text;
    Style style;

    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

/// Per column, the most characters (as the user sees them) of its header and
/// its cells, capped at 44, 12, 18, 12, 14, 10 and then 20.
std::vector<std::size_t> columnWidths(const Report::Table& table);

/// The cells padded to their column's width (12 past the last column), a cell
/// that is too long cut to one character less and "…", joined by two spaces.
std::string rowString(const std::vector<std::string>& cells,
                      const std::vector<std::size_t>& widths);

/// The title block, the summary lines and the table, in page order.
std::vector<Paragraph> paragraphs(const Report& report);

} // namespace DITKit::ReportLayout
