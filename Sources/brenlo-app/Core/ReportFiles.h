#pragma once

#include "DITKit/Reports/Report.h"
#include "brenlo-app/Core/StatusLine.h"

#include <filesystem>
#include <optional>
#include <vector>

// Saving a mode's report: the files, the status line under the button and
// the PDF the file manager shows.
namespace brenlo_app {

/// Writes the report as PDF and CSV into `folder`; the files written, none
/// when the renderer failed (its error is dropped: the status line says it).
std::vector<std::filesystem::path> writeReportFiles(const DITKit::Report& report,
                                                    const std::filesystem::path& folder);

/// "Saved 2 file(s) to Reports." or, with nothing written, the failure
/// "Could not write report."
StatusLine reportSavedStatus(const std::vector<std::filesystem::path>& written,
                             const std::filesystem::path& folder);

/// The first PDF among the written files.
std::optional<std::filesystem::path> writtenPDF(const std::vector<std::filesystem::path>& written);

} // namespace brenlo_app
