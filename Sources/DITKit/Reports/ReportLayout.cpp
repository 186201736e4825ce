/*
 * Turns a report into an ordered list of styled paragraphs, with its table set as padded text.
 * Column widths are measured once over the header and the rows; the same widths then set the
 * header, each row and the length of the rule, which keeps the columns aligned in a monospaced
 * font. Lengths are counted in graphemes rather than bytes, so a multi-byte character takes one
 * place.
 */
#include "DITKit/Reports/ReportLayout.h"

#include "DITKit/Support/Unicode.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace DITKit::ReportLayout {
namespace {

constexpr std::array<std::size_t, 6> firstColumnCaps{44, 12, 18, 12, 14, 10};
constexpr std::size_t laterColumnCap = 20;
/// The width of a cell beyond the table's last column.
constexpr std::size_t extraCellWidth = 12;
constexpr std::size_t longestRule = 110;
constexpr std::string_view cellSeparator = "  ";
constexpr std::string_view truncationMark = "…";
constexpr std::string_view ruleCharacter = "─";

std::size_t capOfColumn(std::size_t index) {
    return index < firstColumnCaps.size() ? firstColumnCaps[index] : laterColumnCap;
}

/// The cell cut and padded to exactly `width` characters.
std::string fitted(std::string_view cell, std::size_t width) {
    // Cutting between graphemes keeps a multi-byte character whole. At width 5, a cell of 8
    // characters becomes its first 4 plus the mark, so it still fills 5 places.
    const auto characters = graphemes(cell);
    std::string text;
    std::size_t shown = characters.size();
    if (shown > width) {
        shown = width;
        for (std::size_t index = 0; index + 1 < width; ++index) {
            text += characters[index];
        }
        if (width > 0) {
            text += truncationMark;
        }
    } else {
        text = cell;
    }
    // `shown` is at most `width` by now, so the unsigned subtraction cannot wrap; a cut cell gets
    // no padding.
    text.append(width - shown, ' ');
    return text;
}

} // namespace

std::vector<std::size_t> columnWidths(const Report::Table& table) {
    std::vector<std::size_t> widths;
    for (std::size_t index = 0; index < table.columns.size(); ++index) {
        std::size_t width = graphemeCount(table.columns[index]);
        for (const auto& row : table.rows) {
            // A row may be shorter than the header; its missing cell adds nothing to the width.
            if (index < row.size()) {
                width = std::max(width, graphemeCount(row[index]));
            }
        }
        widths.push_back(std::min(width, capOfColumn(index)));
    }
    return widths;
}

std::string rowString(const std::vector<std::string>& cells,
                      const std::vector<std::size_t>& widths) {
    std::string line;
    for (std::size_t index = 0; index < cells.size(); ++index) {
        if (index > 0) {
            line += cellSeparator;
        }
        line += fitted(cells[index], index < widths.size() ? widths[index] : extraCellWidth);
    }
    return line;
}

std::vector<Paragraph> paragraphs(const Report& report) {
    std::vector<Paragraph> document;
    document.push_back({report.title, titleStyle});
    if (report.subtitle) {
        document.push_back({*report.subtitle, subtitleStyle});
    }
    document.push_back(
        {report.tool + "  ·  " + localDateTimeText(report.generatedAt), toolAndDateStyle});
    for (const auto& field : report.summary) {
        document.push_back({field.label + ":  " + field.value, summaryStyle});
    }
    if (!report.table) {
        return document;
    }

    const auto& table = *report.table;
    const auto widths = columnWidths(table);
    document.push_back({"", spacerStyle});
    document.push_back({rowString(table.columns, widths), tableHeaderStyle});
    // The sum starts at the number of columns, adding one place per column: widths 44 and 12 give
    // 56 + 2 = 58, before the cap of 110.
    const std::size_t ruleLength =
        std::min(std::accumulate(widths.begin(), widths.end(), widths.size()), longestRule);
    std::string rule;
    // The rule character is several bytes long in UTF-8, so it is appended as a string, once per
    // place.
    for (std::size_t index = 0; index < ruleLength; ++index) {
        rule += ruleCharacter;
    }
    document.push_back({rule, ruleStyle});
    for (const auto& row : table.rows) {
        document.push_back({rowString(row, widths), tableRowStyle});
    }
    return document;
}

} // namespace DITKit::ReportLayout
