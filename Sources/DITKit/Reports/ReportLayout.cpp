/*
 * Turns a report into styled paragraphs and sets its table as padded text. `paragraphs` gets each
 * column's width and band from `columnPlaces`, which starts from `columnWidths`, and hands the
 * same places to `rowLines` for the header and every row; that sharing keeps the columns aligned.
 * Widths count graphemes rather than bytes, so cutting and padding follow what the reader sees. No
 * state is kept between calls.
 */
#include "DITKit/Reports/ReportLayout.h"

#include "DITKit/Support/TextJoin.h"
#include "DITKit/Support/Unicode.h"

#include <algorithm>
#include <array>

namespace DITKit::ReportLayout {
namespace {

constexpr std::array<std::size_t, 6> firstColumnCaps{44, 12, 18, 12, 14, 10};
constexpr std::size_t laterColumnCap = 20;
/// The width of a cell beyond the table's last column.
constexpr std::size_t extraCellWidth = 12;
/// Before each band after a row's first.
constexpr std::size_t bandIndent = 4;
// `columnPlaces` adds this string's byte size to a position counted in characters, which works
// because spaces take one byte each.
constexpr std::string_view cellSeparator = "  ";
// Shows as one character though it takes several bytes; `fitted` keeps one place free for it.
constexpr std::string_view truncationMark = "…";
constexpr std::string_view ruleCharacter = "─";

// Besides limiting a cut column, the cap is the least room in which `columnPlaces` lets a whole
// column wrap beside others.
std::size_t capOfColumn(std::size_t index) {
    return index < firstColumnCaps.size() ? firstColumnCaps[index] : laterColumnCap;
}

using Characters = std::vector<std::string_view>;

std::string textOf(const Characters& characters) {
    std::string text;
    for (const auto character : characters) {
        text += character;
    }
    return text;
}

/// The text padded with spaces to `width` characters.
std::string padded(std::string text, std::size_t shown, std::size_t width) {
    // `shown` is passed in because `text.size()` would count bytes. The comparison keeps the
    // unsigned subtraction from wrapping around when the text is already wide enough.
    return text.append(width > shown ? width - shown : 0, ' ');
}

/// The cell cut and padded to exactly `width` characters.
std::string fitted(std::string_view cell, std::size_t width) {
    const auto characters = graphemes(cell);
    if (characters.size() <= width) {
        return padded(std::string(cell), characters.size(), width);
    }
    // Without this return, the iterator arithmetic below would step before the first character.
    if (width == 0) {
        return {};
    }
    // At width 5, "abcdefg" keeps four characters and becomes "abcd…".
    return textOf(Characters(characters.begin(), characters.begin() + width - 1)) +
           std::string(truncationMark);
}

/// The cell in lines of at most `width` characters, broken at spaces; a word
/// longer than the width is broken where the width ends.
std::vector<std::string> wrapped(std::string_view cell, std::size_t width) {
    const auto characters = graphemes(cell);
    // A width of zero must leave here: the splitting loop below would take no characters from the
    // word and never end.
    if (characters.size() <= width || width == 0) {
        return {padded(std::string(cell), characters.size(), width)};
    }
    std::vector<std::string> lines;
    Characters line;
    const auto flush = [&] {
        lines.push_back(padded(textOf(line), line.size(), width));
        line.clear();
    };
    for (auto next = characters.begin(); next != characters.end();) {
        const auto wordEnd = std::find(next, characters.end(), std::string_view(" "));
        Characters word(next, wordEnd);
        // The 1 is the space that would join the word to the line. At width 5, "ab cdefghij" gives
        // "ab", then "cdefg", then "hij", each padded to 5.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            flush();
        }
        if (!line.empty()) {
            line.push_back(" ");
        }
        // Runs only with an empty line, since a word that does not fit beside earlier text has
        // just caused a flush. Each pass therefore takes a full width from the word.
        while (line.size() + word.size() > width) {
            const auto room = static_cast<std::ptrdiff_t>(width - line.size());
            line.insert(line.end(), word.begin(), word.begin() + room);
            word.erase(word.begin(), word.begin() + room);
            flush();
        }
        line.insert(line.end(), word.begin(), word.end());
        // Steps over one space only, so a second space in a row yields an empty word, which still
        // adds its space inside a line but not at the start of one.
        next = wordEnd == characters.end() ? wordEnd : wordEnd + 1;
    }
    flush();
    return lines;
}

/// The most characters between two spaces in the column's header and cells.
std::size_t longestWord(const Report::Table& table, std::size_t column) {
    std::size_t longest = 0;
    const auto measure = [&](std::string_view cell) {
        std::size_t run = 0;
        for (const auto character : graphemes(cell)) {
            // "A001 C0012" counts to 4, restarts at the space and ends with a longest run of 5.
            run = character == " " ? 0 : run + 1;
            longest = std::max(longest, run);
        }
    };
    measure(table.columns[column]);
    for (const auto& row : table.rows) {
        if (column < row.size()) {
            measure(row[column]);
        }
    }
    return longest;
}

/// The widths of the widest band's columns plus one per column, at most a line.
std::size_t ruleLength(const std::vector<ColumnPlace>& places) {
    std::vector<std::size_t> bandLengths;
    for (const auto& place : places) {
        // One push is enough because `columnPlaces` starts at band 0 and raises the band by at
        // most one per column.
        if (bandLengths.size() <= place.band) {
            bandLengths.push_back(place.band > 0 ? bandIndent : 0);
        }
        bandLengths[place.band] += place.width + 1;
    }
    return std::min(bandLengths.empty() ? 0
                                        : *std::max_element(bandLengths.begin(), bandLengths.end()),
                    tableLineLength);
}

} // namespace

std::vector<std::size_t> columnWidths(const Report::Table& table) {
    std::vector<std::size_t> widths;
    for (std::size_t index = 0; index < table.columns.size(); ++index) {
        std::size_t width = graphemeCount(table.columns[index]);
        for (const auto& row : table.rows) {
            // A row may have fewer cells than the table has columns.
            if (index < row.size()) {
                width = std::max(width, graphemeCount(row[index]));
            }
        }
        // A 60-character cell in column 0 gives 44, or 60 if the column is whole; `columnPlaces`
        // later limits the whole one to its line.
        widths.push_back(table.wholeColumns.count(index) ? width
                                                         : std::min(width, capOfColumn(index)));
    }
    return widths;
}

// Fills each band from left to right. Six cut columns at their caps end at 44, 58, 78 and 92; the
// fifth would start at 94 with room for 1, so it opens band 1 at 4 and ends at 18, and the sixth
// ends at 30.
std::vector<ColumnPlace> columnPlaces(const Report::Table& table) {
    const auto widths = columnWidths(table);
    std::vector<ColumnPlace> places;
    std::size_t band = 0;
    std::size_t bandEnd = 0; // the characters of the band's line so far
    for (std::size_t index = 0; index < widths.size(); ++index) {
        const bool whole = table.wholeColumns.count(index) > 0;
        std::size_t width = widths[index];
        std::size_t start = places.empty() ? 0 : bandEnd + cellSeparator.size();
        // `start` can lie past the line's end, as 96 does after a band that ends at 94; the room
        // is then zero instead of a wrapped unsigned value.
        std::size_t room = tableLineLength > start ? tableLineLength - start : 0;
        if (width > room && !places.empty()) {
            // With 53 characters left, a longer whole column at index 2 (cap 18) wraps here if its
            // longest word has at most 53; otherwise it moves to a new band.
            if (whole && room >= std::max(capOfColumn(index), longestWord(table, index))) {
                width = room; // wraps beside the columns before it
            } else {
                ++band;
                start = bandIndent;
                room = tableLineLength - bandIndent;
            }
        }
        // Catches a whole column that is wider than a full line, be it the first column or one
        // that opened a band. Cut columns need no limit, as their largest cap, 44, fits any fresh
        // band.
        if (whole) {
            width = std::min(width, room);
        }
        places.push_back({width, whole, band});
        bandEnd = start + width;
    }
    return places;
}

std::vector<std::string> rowLines(const std::vector<std::string>& cells,
                                  const std::vector<ColumnPlace>& places) {
    struct CellLines {
        std::vector<std::string> lines;
        std::size_t width;
    };
    std::vector<std::string> lines;
    // With no places the loop still runs once, for band 0, and every cell is set as an extra one.
    const std::size_t lastBand = places.empty() ? 0 : places.back().band;
    for (std::size_t band = 0; band <= lastBand; ++band) {
        std::vector<CellLines> bandCells;
        std::size_t height = 0;
        for (std::size_t index = 0; index < cells.size(); ++index) {
            const auto place = index < places.size() ? places[index]
                                                     : ColumnPlace{extraCellWidth, false, lastBand};
            if (place.band == band) {
                bandCells.push_back({place.whole ? wrapped(cells[index], place.width)
                                                 : std::vector{fitted(cells[index], place.width)},
                                     place.width});
                height = std::max(height, bandCells.back().lines.size());
            }
        }
        // A cell with fewer lines than the tallest in its band is filled with blanks, so the cells
        // to its right keep their position.
        for (std::size_t line = 0; line < height; ++line) {
            std::string text(band > 0 ? bandIndent : 0, ' ');
            for (std::size_t index = 0; index < bandCells.size(); ++index) {
                if (index > 0) {
                    text += cellSeparator;
                }
                const auto& cell = bandCells[index];
                text += line < cell.lines.size() ? cell.lines[line] : std::string(cell.width, ' ');
            }
            lines.push_back(std::move(text));
        }
    }
    return lines;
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
    // Computed once from the header and all rows; places worked out per row would differ in width.
    const auto places = columnPlaces(table);
    document.push_back({"", spacerStyle});
    document.push_back({joined(rowLines(table.columns, places), "\n"), tableHeaderStyle});
    std::string rule;
    for (std::size_t index = 0; index < ruleLength(places); ++index) {
        rule += ruleCharacter;
    }
    document.push_back({rule, ruleStyle});
    for (const auto& row : table.rows) {
        document.push_back({joined(rowLines(row, places), "\n"), tableRowStyle});
    }
    return document;
}

} // namespace DITKit::ReportLayout
