#include "DITKit/Reports/ReportRenderer.h"

#include "DITKit/Reports/PDFTypesetter.h"
#include "DITKit/Reports/ReportLayout.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/TextJoin.h"

namespace DITKit {
namespace {

/// Spreadsheets read a cell that begins with one of these as a formula. A
/// file name is outside input, so such a cell is written as text: after an
/// apostrophe.
constexpr std::string_view formulaStarts = "=+-@\t\r";

/// RFC 4180: a cell holding a comma, a double quote, a carriage return or a
/// line feed is quoted, its quotes doubled, so it stays one cell of one row.
std::string escaped(std::string_view cell) {
    std::string text;
    if (!cell.empty() && formulaStarts.find(cell.front()) != std::string_view::npos) {
        text = "'";
    }
    text += cell;
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char character : text) {
        if (character == '"') {
            quoted += '"';
        }
        quoted += character;
    }
    return quoted + "\"";
}

std::string csvLine(const std::vector<std::string>& cells) {
    return joined(cells, ",", escaped);
}

} // namespace

std::vector<std::filesystem::path>
ReportRenderer::write(const Report& report, const std::filesystem::path& directory,
                      const std::set<std::string>& formats) const {
    createDirectories(directory);
    std::vector<std::filesystem::path> written;
    if (formats.count("pdf")) {
        const auto path = directory / (report.fileBase() + ".pdf");
        // The document is built in full before the file is touched, so a drawing error leaves an
        // earlier PDF of that name as it was.
        replaceFileDurably(path, pdf(report));
        written.push_back(path);
    }
    if (formats.count("csv")) {
        const auto path = directory / (report.fileBase() + ".csv");
        replaceFileDurably(path, csv(report));
        written.push_back(path);
    }
    return written;
}

std::string ReportRenderer::csv(const Report& report) const {
    std::vector<std::string> lines{escaped(report.title)};
    if (report.subtitle) {
        lines.push_back(escaped(*report.subtitle));
    }
    // The comma here is the separator between two cells, so it stays outside the escaping.
    lines.push_back("Generated," + escaped(localDateTimeText(report.generatedAt)));
    // An empty line sets the summary apart from the title block; the table gets another one below.
    lines.emplace_back();
    for (const auto& field : report.summary) {
        lines.push_back(csvLine({field.label, field.value}));
    }
    if (report.table) {
        lines.emplace_back();
        lines.push_back(csvLine(report.table->columns));
        for (const auto& row : report.table->rows) {
            lines.push_back(csvLine(row));
        }
    }
    std::string text;
    for (const auto& line : lines) {
        // The last line ends with a line feed too.
        text += line + "\n";
    }
    return text;
}

std::string ReportRenderer::pdf(const Report& report) const {
    return typesetPDF(ReportLayout::paragraphs(report));
}

} // namespace DITKit
