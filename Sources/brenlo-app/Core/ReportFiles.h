#pragma once

#include "DITKit/Reports/Report.h"
#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/StatusLine.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Saving a mode's report: the files, the status line under the button and
// the PDF the file manager shows.
namespace brenlo_app {

/// Writes the report as PDF and CSV into `folder`; the files written. Throws
/// the renderer's error (the status line gives its text).
std::vector<std::filesystem::path> writeReportFiles(const DITKit::Report& report,
                                                    const std::filesystem::path& folder);

/// The step that writes a report's files; `writeReportFiles`, or a fake in
/// tests. It throws, or returns no file, when it could not write them.
using WriteReportFiles = std::function<std::vector<std::filesystem::path>(
    const DITKit::Report&, const std::filesystem::path&)>;

/// Builds the report and writes its files into `folder` in the background,
/// then, on `owner`'s thread: shows the PDF in the file manager and hands
/// `saved` the status line. The PDF is shown even when the screen has moved
/// on; `saved` decides whether the status still belongs on it.
void saveReportInBackground(const AppContext& context, QObject* owner,
                            std::function<DITKit::Report()> build,
                            const std::filesystem::path& folder,
                            std::function<void(const StatusLine&)> saved,
                            WriteReportFiles write = writeReportFiles);

/// "Saved 2 file(s) to Reports." or, with nothing written, the failure
/// "Could not write report: " and why (`error`), or "Could not write report."
/// without a reason.
StatusLine reportSavedStatus(const std::vector<std::filesystem::path>& written,
                             const std::filesystem::path& folder,
                             const std::optional<std::string>& error = std::nullopt);

/// The first PDF among the written files.
std::optional<std::filesystem::path> writtenPDF(const std::vector<std::filesystem::path>& written);

} // namespace brenlo_app
