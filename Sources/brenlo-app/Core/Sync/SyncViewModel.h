#pragma once

#include "DITKit/Sync/SyncResult.h"
#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/StatusLine.h"
#include "brenlo-app/Core/Sync/SyncTexts.h"
#include "brenlo-app/Core/Sync/SyncedClipMux.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brenlo_app {

/// Everything the Sync mode's page shows, and every action of the mode: the
/// day's media folder and its scan, the sync report, the editorial export
/// and the synced clips. The page reads its state and redraws on `changed`;
/// the work runs in background tasks that hold copies of what they need.
class SyncViewModel : public QObject {
    Q_OBJECT

public:
    /// Which part of the page is active.
    enum class Stage { setup, scanning, results, muxing };

    /// The engine parts the mode runs. The defaults are this machine's own;
    /// tests and screenshots put fakes in.
    struct Engine {
        /// Matches a folder's sound files to its camera clips.
        std::function<DITKit::SyncResult(const std::filesystem::path&)> scan = scanFolder;
        /// Where ffmpeg is, looked up when asked.
        std::function<std::optional<std::filesystem::path>()> ffmpeg = locateFFmpeg;
        /// Runs one mux process to its end.
        SyncedClipMux::Runner run = DITKit::runProcess;

        static DITKit::SyncResult scanFolder(const std::filesystem::path& folder);
        static std::optional<std::filesystem::path> locateFFmpeg();
    };

    /// Reads once, now, whether ffmpeg is there.
    explicit SyncViewModel(AppContext context, QObject* parent = nullptr);
    SyncViewModel(AppContext context, Engine engine, QObject* parent = nullptr);

    const std::optional<std::filesystem::path>& mediaDir() const { return mediaDir_; }
    const std::optional<std::filesystem::path>& outputDir() const { return outputDir_; }
    Stage stage() const { return stage_; }
    /// The result panels of the last scan that succeeded.
    const std::optional<SyncResultTexts>& results() const { return results_; }
    /// "Could not scan that folder." after a failed scan.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    /// "Created 2 of 2 synced clips in Synced."; succeeded when every
    /// attempted clip was written.
    const std::optional<StatusLine>& muxStatus() const { return muxStatus_; }
    /// Clips done so far in the running mux.
    int muxDone() const { return muxDone_; }
    /// "Muxing 2/7…" while a mux runs over a shown result.
    std::optional<QString> muxProgress() const;
    const std::optional<StatusLine>& reportStatus() const { return reportStatus_; }
    /// "Exported FCPXML + ALE to Editorial."; where a file could not be
    /// written, failed, with the writer's reason: "Exported ALE to
    /// Editorial. The FCPXML could not be written: …." or "Export failed:
    /// …." when neither was.
    const std::optional<StatusLine>& exportStatus() const { return exportStatus_; }
    /// Whether ffmpeg was there when the view model was made.
    bool ffmpegReady() const { return ffmpegReady_; }

    /// The editorial files' base name: the media folder's name with every
    /// "/" made "_", or "corvessa_sync" without one.
    static std::string editorialBaseName(const std::optional<std::filesystem::path>& mediaDir);

    /// Work runs or a finished result is shown: leaving the mode must not
    /// throw it away.
    bool holdsWork() const;
    /// A media folder, and no scan running.
    bool canScan() const;
    /// An output folder, ffmpeg, a result with a synced clip, and the
    /// results stage (no scan or mux running).
    bool canMux() const;

public slots:
    /// "New Scan": back to setup; the folders, the export status and the
    /// mux count stay. A running mux goes on.
    void reset();
    void chooseMediaDir();
    void chooseOutput();
    void scan();
    void mux();
    void exportEditorial();
    void saveReport();
    /// Shows the output folder in the file manager.
    void reveal();

signals:
    /// Any of the state above changed.
    void changed();

private:
    /// The day's name: the media folder's, when one is chosen.
    std::optional<std::string> dayName() const;

    AppContext context_;
    Engine engine_;
    std::optional<std::filesystem::path> mediaDir_;
    std::optional<std::filesystem::path> outputDir_;
    Stage stage_ = Stage::setup;
    std::shared_ptr<const DITKit::SyncResult> result_;
    std::optional<SyncResultTexts> results_;
    std::optional<QString> errorMessage_;
    std::optional<StatusLine> muxStatus_;
    int muxDone_ = 0;
    std::optional<StatusLine> reportStatus_;
    std::optional<StatusLine> exportStatus_;
    bool ffmpegReady_ = false;
};

} // namespace brenlo_app
