/*
 * Drives the Sync page as a small state machine: a scan moves it from setup through scanning to
 * results, and a mux from results through muxing and back. A finished scan fills `result_` (the
 * data) and `results_` (its panel texts); the mux, the editorial export and the report all start
 * from `result_` and return early without it. Their background lambdas capture copies and no
 * `this`; the second lambda handed over with the work takes the outcome, writes the members and
 * emits `changed`. The helpers at the top write the two editorial files and word their common
 * status line.
 */
#include "brenlo-app/Core/Sync/SyncViewModel.h"

#include "DITKit/Reports/Report.h"
#include "DITKit/Sync/ALEWriter.h"
#include "DITKit/Sync/FCPXMLWriter.h"
#include "DITKit/Sync/Synchronizer.h"
#include "DITKit/Tools/FFmpegLocator.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Core/ReportFiles.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brenlo_app {
namespace {

/// What the mux task sends: the count of clips done, then the tally.
using MuxEvent = std::variant<int, SyncedClipMux::Tally>;

/// One editorial file of an export: written, or the writer's reason why not.
struct EditorialFile {
    std::filesystem::path path;
    std::optional<std::string> error;
};

/// Runs one writer: what it throws becomes the file's error.
EditorialFile attempt(const std::filesystem::path& path, const std::function<void()>& write) {
    try {
        write();
        return {path, std::nullopt};
    } catch (const std::exception& error) {
        return {path, error.what()};
    }
}

/// The editorial files of `result` in `folder`, each written or failed on
/// its own: the FCPXML first.
std::vector<EditorialFile> writeEditorial(const DITKit::SyncResult& result, const std::string& base,
                                          const std::filesystem::path& folder) {
    // The extension is appended, not swapped in with `replace_extension`: a base of "Day.01" gives
    // "Day.01.fcpxml", where a swap would give "Day.fcpxml".
    const auto fcpxml = folder / (base + ".fcpxml");
    const auto ale = folder / (base + ".ale");
    // A braced list is evaluated left to right, so the FCPXML is written before the ALE, and
    // `exportedStatus` names them in that order.
    return {attempt(fcpxml, [&] { DITKit::FCPXMLWriter().write(result, fcpxml, "corvessa Sync"); }),
            attempt(ale, [&] { DITKit::ALEWriter().write(result, ale); })};
}

/// "Exported FCPXML + ALE to Editorial."; a file that failed is named with
/// its reason after what was written, and nothing written is "Export
/// failed: " and the reasons, each once. Succeeded only when both were
/// written.
StatusLine exportedStatus(const std::vector<EditorialFile>& files,
                          const std::filesystem::path& folder) {
    QStringList written;
    QStringList failures;
    QStringList reasons;
    for (const auto& file : files) {
        // `extension()` keeps its dot: ".ale" loses it through `mid(1)` and becomes "ALE".
        const auto kind = pathText(file.path.extension()).mid(1).toUpper();
        if (!file.error) {
            written << kind;
            continue;
        }
        const auto reason = QString::fromStdString(*file.error);
        failures << "The " + kind + " could not be written: " + reason + ".";
        reasons << reason;
    }
    if (written.isEmpty()) {
        // Both writers often fail for one cause, such as a folder that refuses new files: two
        // equal reasons are then shown as one.
        reasons.removeDuplicates();
        return {"Export failed: " + reasons.join("; ") + ".", false};
    }
    // The sentence on what was written goes to the front, so a size of 1 means that no failure
    // stands behind it. With only the ALE written the list holds two sentences and the status is a
    // failure.
    failures.prepend("Exported " + written.join(" + ") + " to " + folderName(folder) + ".");
    return {failures.join(" "), failures.size() == 1};
}

} // namespace

DITKit::SyncResult SyncViewModel::Engine::scanFolder(const std::filesystem::path& folder) {
    return DITKit::Synchronizer().scan(folder);
}

std::optional<std::filesystem::path> SyncViewModel::Engine::locateFFmpeg() {
    return DITKit::FFmpegLocator().ffmpeg();
}

SyncViewModel::SyncViewModel(AppContext context, QObject* parent)
    : SyncViewModel(context, Engine{}, parent) {}

// Members are initialised in declaration order, `engine_` before `ffmpegReady_`, so the lookup
// must go through `engine_`: the parameter `engine` has been moved from by then.
SyncViewModel::SyncViewModel(AppContext context, Engine engine, QObject* parent)
    : QObject(parent), context_(context), engine_(std::move(engine)),
      ffmpegReady_(engine_.ffmpeg().has_value()) {}

std::string SyncViewModel::editorialBaseName(const std::optional<std::filesystem::path>& mediaDir) {
    std::string base = mediaDir ? folderName(*mediaDir).toStdString() : "corvessa_sync";
    // The name is later joined to the export folder: a "/" left in "A/B" would point into a
    // subfolder "A", and a leading one would replace the export folder altogether. "A/B" becomes
    // "A_B".
    std::replace(base.begin(), base.end(), '/', '_');
    return base;
}

bool SyncViewModel::holdsWork() const {
    // The stage alone is not enough: after `reset` it is setup again while an export or a report
    // may still be running.
    return stage_ != Stage::setup || BackgroundTasks::hasWorkFor(*this);
}

bool SyncViewModel::canScan() const {
    return mediaDir_ && stage_ != Stage::scanning;
}

bool SyncViewModel::canMux() const {
    // `ffmpegReady_` is the answer from construction; `mux` looks ffmpeg up again before it
    // starts.
    return outputDir_ && ffmpegReady_ && result_ && result_->syncedCount() >= 1 &&
           stage_ == Stage::results;
}

std::optional<std::string> SyncViewModel::dayName() const {
    if (!mediaDir_) {
        return std::nullopt;
    }
    return folderName(*mediaDir_).toStdString();
}

std::optional<QString> SyncViewModel::muxProgress() const {
    if (stage_ != Stage::muxing || !results_) {
        return std::nullopt;
    }
    return SyncText::muxProgress(muxDone_, results_->syncedCount);
}

void SyncViewModel::reset() {
    stage_ = Stage::setup;
    result_.reset();
    results_.reset();
    errorMessage_.reset();
    muxStatus_.reset();
    reportStatus_.reset();
    emit changed();
}

void SyncViewModel::chooseMediaDir() {
    // A dialog that returns no folder leaves the former choice in place and emits nothing.
    if (const auto folder = context_.platform.selectFolder(
            "Choose the day's media folder (camera clips + sound WAVs)")) {
        mediaDir_ = *folder;
        emit changed();
    }
}

void SyncViewModel::chooseOutput() {
    if (const auto folder = context_.platform.selectFolder("Choose where to write synced clips")) {
        outputDir_ = *folder;
        emit changed();
    }
}

void SyncViewModel::scan() {
    if (!mediaDir_) {
        return;
    }
    stage_ = Stage::scanning;
    // The old result goes before the work starts, so that a failed scan leaves nothing from the
    // folder before it to mux or export.
    result_.reset();
    results_.reset();
    errorMessage_.reset();
    muxStatus_.reset();
    emit changed();

    context_.tasks.run(
        this,
        [folder = *mediaDir_, scan = engine_.scan]() -> std::optional<DITKit::SyncResult> {
            try {
                return scan(folder);
            } catch (const std::exception&) {
                // The exception ends here; its text is dropped, and the empty optional is what
                // tells the second lambda to show the fixed message.
                return std::nullopt;
            }
        },
        [this, name = folderName(*mediaDir_)](std::optional<DITKit::SyncResult> result) {
            if (result) {
                result_ = std::make_shared<const DITKit::SyncResult>(std::move(*result));
                results_ = SyncText::results(result_, name);
                stage_ = Stage::results;
            } else {
                errorMessage_ = QString("Could not scan that folder.");
                stage_ = Stage::setup;
            }
            emit changed();
        });
}

void SyncViewModel::mux() {
    // Asked anew because the path itself is needed, and ffmpeg may have come or gone since the
    // constructor looked.
    const auto ffmpeg = engine_.ffmpeg();
    if (!result_ || !outputDir_ || !ffmpeg) {
        return;
    }
    stage_ = Stage::muxing;
    muxDone_ = 0;
    muxStatus_.reset();
    emit changed();

    // A new flag for each mux, so an earlier cancellation cannot stop this one. The work polls it
    // and the task options hold it too, hence the shared ownership.
    auto flag = std::make_shared<CancellationFlag>();
    context_.tasks.stream<MuxEvent>(
        this,
        [groups = result_->groups, folder = *outputDir_, ffmpeg = *ffmpeg, run = engine_.run,
         flag](const EventSender<MuxEvent>& send) {
            // The counts go out from inside the run and its return value follows as the last
            // event: three kept groups send 1, 2, 3 and then the tally. A cancelled run sends
            // fewer counts but still its tally.
            send.send(SyncedClipMux::run(
                groups, folder, ffmpeg, [&send](int done) { send.send(done); }, run,
                [flag] { return flag->isCancelled(); }));
        },
        [this, folder = *outputDir_](MuxEvent event) {
            // The variant has just two alternatives, so what is not a count is the tally, which
            // ends the mux.
            if (const auto* done = std::get_if<int>(&event)) {
                muxDone_ = *done;
            } else {
                muxStatus_ =
                    SyncText::muxStatus(std::get<SyncedClipMux::Tally>(event), folderName(folder));
                stage_ = Stage::results;
            }
            emit changed();
        },
        {TaskKind::ordinary, flag});
}

void SyncViewModel::exportEditorial() {
    if (!result_) {
        return;
    }
    const auto folder = context_.platform.selectFolder("Export FCPXML + ALE to…");
    if (!folder) {
        return;
    }
    // Cleared only once a folder is chosen: a dismissed dialog keeps the last export's status on
    // the page.
    exportStatus_.reset();
    emit changed();

    context_.tasks.run(
        this,
        [result = *result_, base = editorialBaseName(mediaDir_), folder = *folder] {
            return writeEditorial(result, base, folder);
        },
        [this, folder = *folder](const std::vector<EditorialFile>& files) {
            exportStatus_ = exportedStatus(files, folder);
            std::vector<std::filesystem::path> written;
            for (const auto& file : files) {
                if (!file.error) {
                    written.push_back(file.path);
                }
            }
            context_.platform.reveal(written);
            emit changed();
        });
}

void SyncViewModel::saveReport() {
    if (!result_) {
        return;
    }
    const auto folder = context_.platform.selectFolder("Save Sync Report to…");
    if (!folder) {
        return;
    }
    reportStatus_.reset();
    emit changed();

    saveReportInBackground(
        context_, this,
        [result = *result_, day = dayName()] { return DITKit::Report::sync(result, day); }, *folder,
        [this](const StatusLine& status) {
            reportStatus_ = status;
            emit changed();
        });
}

void SyncViewModel::reveal() {
    if (outputDir_) {
        context_.platform.reveal({*outputDir_});
    }
}

} // namespace brenlo_app
