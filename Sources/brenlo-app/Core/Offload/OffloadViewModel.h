#pragma once

#include "DITKit/CardFormat/CardFormatter.h"
#include "DITKit/Hashing/HashAlgorithm.h"
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/SourceScanner.h"
#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/CancellationFlag.h"
#include "brenlo-app/Core/CurrentRun.h"
#include "brenlo-app/Core/Offload/OffloadDisplay.h"
#include "brenlo-app/Core/Offload/OffloadEvent.h"
#include "brenlo-app/Core/StatusLine.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brenlo_app {

/// Everything the Offload mode's pages show, and every action of the mode:
/// the card and its background scan, the backup folders, the offload with
/// its progress, the erase gate, the report and the card erase. The pages
/// show its display state (`setupDisplay` and the like) and redraw on
/// `changed`; the engine's records stay here. The long work runs in
/// background tasks that hold value copies, never the view model.
class OffloadViewModel : public QObject {
    Q_OBJECT

public:
    /// Which page the screen shows: setup (also while scanning), progress, result.
    enum class Stage { setup, scanning, running, finished };

    /// The engine parts the mode runs. The defaults are this machine's own;
    /// tests and screenshots put fakes in.
    struct Engine {
        /// Lists a card folder; throws when it cannot (then no scan is shown).
        std::function<DITKit::SourceScanner::ScanResult(const std::filesystem::path&)> scan =
            scanCard;
        /// Runs one offload on the calling thread, reporting through
        /// `progress` and stopping (with OffloadError::cancelled) once
        /// `isCancelled` says so.
        std::function<DITKit::OffloadResult(const DITKit::OffloadRequest&,
                                            std::function<bool()> isCancelled,
                                            const DITKit::OffloadEngine::ProgressCallback&)>
            offload = runOffload;
        /// Decides the erase gate (its drive lookup) and erases the card.
        DITKit::CardFormatter formatter;

        static DITKit::SourceScanner::ScanResult scanCard(const std::filesystem::path& folder);
        /// OffloadEngine with its 4 MiB copy buffer.
        static DITKit::OffloadResult
        runOffload(const DITKit::OffloadRequest& request, std::function<bool()> isCancelled,
                   const DITKit::OffloadEngine::ProgressCallback& progress);
    };

    /// The minimum number of verified copies, on drives other than the
    /// card's, before the card may be erased.
    static constexpr int minimumCopies = 2;

    explicit OffloadViewModel(AppContext context, QObject* parent = nullptr);
    OffloadViewModel(AppContext context, Engine engine, QObject* parent = nullptr);

    Stage stage() const { return stage_; }
    const std::optional<std::filesystem::path>& source() const { return source_; }
    /// The scan of `source`; absent while scanning and when the scan failed.
    const std::optional<DITKit::SourceScanner::ScanResult>& scan() const { return scan_; }
    /// The backup folders in the order added, no two equal.
    const std::vector<std::filesystem::path>& destinations() const { return destinations_; }
    const QString& reelName() const { return reelName_; }
    DITKit::HashAlgorithm algorithm() const { return algorithm_; }
    /// The latest progress record of the running offload.
    const std::optional<DITKit::OffloadProgress>& progress() const { return progress_; }
    /// The last offload that returned, and the erase gate computed from it.
    const std::shared_ptr<const DITKit::OffloadResult>& result() const { return result_; }
    const std::optional<DITKit::CardFormatter::FormatGate>& gate() const { return gate_; }
    /// Why the last offload ended without a result.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    /// The card erase's outcome; its text begins with "✓" or "✗".
    const std::optional<StatusLine>& formatStatus() const { return formatStatus_; }
    /// After an erase: that the card is not mounted, and how to mount it.
    const std::optional<QString>& formatNote() const { return formatNote_; }
    bool isFormatting() const { return isFormatting_; }
    const std::optional<StatusLine>& reportStatus() const { return reportStatus_; }

    /// A card, at least one drive, a reel name the engine can make folders
    /// of, the setup stage, and no card erase running.
    bool canStart() const;
    /// Why start is disabled, where the page does not already show it (the
    /// reel name of a chosen card, a running erase); absent otherwise.
    std::optional<QString> startBlocker() const;

    /// Work runs (a scan, the offload, the erase, a report save) or the
    /// run's result is shown: leaving the mode must not throw it away.
    bool holdsWork() const;
    /// What quitting now would stop: the running offload or card erase, as
    /// the question to ask first; absent when quitting stops nothing.
    std::optional<QString> quitQuestion() const;

    /// The erase of the chosen card under the reel name, as exFAT; absent
    /// without a card.
    std::optional<DITKit::CardFormatter::FormatPlan> formatPlan() const;

    /// What the erase layer says of erasing the card now, asked with a dry
    /// run: the card scanned again and every check of the volume made.
    struct EraseCheck {
        /// What the erase will run; empty when it refuses.
        QString command;
        /// Why it refuses; absent when it would erase.
        std::optional<QString> refusal;
    };
    /// The answer of the last check; absent before the first and while one runs.
    const std::optional<EraseCheck>& eraseCheck() const { return eraseCheck_; }

    SetupDisplay setupDisplay() const;
    ProgressDisplay progressDisplay() const;
    ResultDisplay resultDisplay() const;
    /// Also what the erase sheet shows.
    EraseDisplay eraseDisplay() const;

    /// Bytes done in whole percent of the total, truncated (0 without a
    /// total); exact integer arithmetic, so 29 of 100 reads 29.
    static int percentComplete(const DITKit::OffloadProgress& progress);

public slots:
    /// "New Offload": back to setup with the card, drives, reel name and
    /// checksum kept, and the run's result and status lines cleared. After
    /// an erase the card is scanned again: it no longer holds what was shown.
    void reset();
    void chooseSource();
    void addDestination();
    /// The folder at `index` of `destinations`; nothing outside them.
    void removeDestination(std::size_t index);
    void setReelName(const QString& name);
    void setAlgorithm(DITKit::HashAlgorithm algorithm);
    void start();
    void cancel();
    void saveReport();
    /// Asks the erase layer again, in the background (the result page asks
    /// once the offload ends, the erase sheet each time it opens). Nothing
    /// happens unless the gate allows the erase, nor once an erase has begun.
    void checkErase();
    /// Erases the card once the gate allows it; the erase sheet calls this
    /// after the user typed the confirmation word.
    void formatCard();

signals:
    /// Any of the state above changed.
    void changed();

private:
    /// Clears the last run's result and status lines and enters `stage`.
    void beginRun(Stage stage);
    /// Scans the card folder in the background; only the latest scan is shown.
    void scanCard(const std::filesystem::path& folder);
    void receive(OffloadEvent event);

    AppContext context_;
    Engine engine_;
    Stage stage_ = Stage::setup;
    std::optional<std::filesystem::path> source_;
    std::optional<DITKit::SourceScanner::ScanResult> scan_;
    std::vector<std::filesystem::path> destinations_;
    QString reelName_;
    DITKit::HashAlgorithm algorithm_ = DITKit::HashAlgorithm::xxhash64;
    std::optional<DITKit::OffloadProgress> progress_;
    std::shared_ptr<const DITKit::OffloadResult> result_;
    /// The failed files of `result_`, the rows of its list.
    ListRows<QString> failedFiles_;
    std::optional<DITKit::CardFormatter::FormatGate> gate_;
    std::optional<QString> errorMessage_;
    std::optional<StatusLine> formatStatus_;
    std::optional<QString> formatNote_;
    /// The run ended through the user's cancel.
    bool runCancelled_ = false;
    bool isFormatting_ = false;
    std::optional<StatusLine> reportStatus_;
    std::optional<EraseCheck> eraseCheck_;
    std::shared_ptr<CancellationFlag> cancelFlag_ = std::make_shared<CancellationFlag>();
    /// Only the latest card choice's scan is shown.
    CurrentRun scanRun_;
    /// Each start and reset begins a run, so that a report or erase that
    /// ends later puts its status line on the run it belongs to.
    CurrentRun offloadRun_;
    /// Each check (and each run) begins one: only the latest check's answer is shown.
    CurrentRun eraseCheckRun_;
};

} // namespace brenlo_app
