/*
 * Turns a report into files on disk and then into the status line that tells how it went. Building
 * and writing run together as one background task, whose outcome travels as a plain value, either
 * files or an error text, to a follow-up step that shows the PDF and words the status.
 */
#include "brenlo-app/Core/ReportFiles.h"

#include "DITKit/Reports/ReportRenderer.h"
#include "brenlo-app/Core/PathText.h"

#include <algorithm>

namespace brenlo_app {

std::vector<std::filesystem::path> writeReportFiles(const DITKit::Report& report,
                                                    const std::filesystem::path& folder) {
    return DITKit::ReportRenderer().write(report, folder, {"pdf", "csv"});
}

StatusLine reportSavedStatus(const std::vector<std::filesystem::path>& written,
                             const std::filesystem::path& folder,
                             const std::optional<std::string>& error) {
    // An empty list alone decides failure, whether or not a reason came with it; once any file is
    // listed, `error` is ignored.
    if (written.empty()) {
        return {error ? "Could not write report: " + QString::fromStdString(*error)
                      : QString("Could not write report."),
                false};
    }
    return {"Saved " + QString::number(written.size()) + " file(s) to " + folderName(folder) + ".",
            true};
}

std::optional<std::filesystem::path> writtenPDF(const std::vector<std::filesystem::path>& written) {
    // The comparison is exact, so "day.pdf" is found but "day.PDF" is not.
    const auto pdf = std::find_if(written.begin(), written.end(),
                                  [](const auto& file) { return file.extension() == ".pdf"; });
    if (pdf == written.end()) {
        return std::nullopt;
    }
    return *pdf;
}

void saveReportInBackground(const AppContext& context, QObject* owner,
                            std::function<DITKit::Report()> build,
                            const std::filesystem::path& folder,
                            std::function<void(const StatusLine&)> saved, WriteReportFiles write) {
    struct Written {
        std::vector<std::filesystem::path> files;
        std::optional<std::string> error;
    };
    // Both lambdas own what they use, because the references passed in may be gone when they run.
    // `platform` is the exception: only its address is kept, so it must outlive the task.
    context.tasks.run(
        owner,
        [build = std::move(build), write = std::move(write), folder]() -> Written {
            try {
                // `build` runs inside the try too, so an error while building the report ends in
                // the same "Could not write report: " line.
                return {write(build(), folder), std::nullopt};
            } catch (const std::exception& error) {
                return {{}, error.what()};
            }
        },
        [platform = &context.platform, saved = std::move(saved), folder](const Written& written) {
            if (const auto pdf = writtenPDF(written.files)) {
                platform->reveal({*pdf});
            }
            saved(reportSavedStatus(written.files, folder, written.error));
        });
}

} // namespace brenlo_app
