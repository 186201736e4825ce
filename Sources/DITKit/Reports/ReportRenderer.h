#pragma once

#include "DITKit/Reports/Report.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace DITKit {

/// Writes a report as the documents the user keeps: a PDF of US Letter
/// pages and a CSV file for spreadsheets, both named by `fileBase`.
class ReportRenderer {
public:
    /// Creates `directory` with its missing parents, then writes the formats
    /// asked for ("pdf", "csv"; other names are ignored), each replacing a
    /// file of the same name, and returns the paths written: the PDF first.
    /// Throws FileSystemError or ReportError; then the file in hand is not
    /// left half-written, and a PDF written before a failing CSV stays.
    std::vector<std::filesystem::path> write(const Report& report,
                                             const std::filesystem::path& directory,
                                             const std::set<std::string>& formats) const;

    /// The report as CSV text: title, subtitle, "Generated,<date>", the
    /// summary as label,value lines and the table after an empty line. Cells
    /// are quoted as RFC 4180 asks; one that a spreadsheet would read as a
    /// formula starts with an apostrophe.
    std::string csv(const Report& report) const;

    /// The bytes of the PDF document. Throws ReportError when it cannot be drawn.
    std::string pdf(const Report& report) const;
};

} // namespace DITKit
