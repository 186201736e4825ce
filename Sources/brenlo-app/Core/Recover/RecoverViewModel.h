#pragma once

#include "DITKit/Recovery/CardCarver.h"
#include "DITKit/Recovery/ClipDoctor.h"
#include "DITKit/Recovery/ClipReport.h"
#include "DITKit/Recovery/RepairOutcome.h"
#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/CurrentRun.h"
#include "brenlo-app/Core/Recover/RecoverDisplay.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brenlo_app {

/// Everything the Recover mode shows, and every action of it, along two
/// roads that share the output folder and the reference clip: the damaged
/// clips of a card or folder (scan, then repair one after another) and the
/// raw image of a card that no longer mounts (scan for clips, then carve
/// them out). Sources are only read; nothing can be cancelled. The page
/// shows its display state (`clipsDisplay`, `carveDisplay`) and redraws on
/// `changed`.
class RecoverViewModel : public QObject {
    Q_OBJECT

public:
    /// The damaged-clip road's page.
    enum class Stage { setup, scanning, results, repairing };
    /// The card-image road's state.
    enum class CarveStage { idle, scanning, found, extracting, done };

    using Finding = DITKit::CardCarver::Finding;
    using Path = std::filesystem::path;

    /// The engine parts the mode runs; the defaults are the recovery engine's.
    struct Engine {
        std::function<DITKit::RecoveryScan(const Path& folder)> scan = DITKit::ClipDoctor::scan;
        std::function<DITKit::RepairOutcome(const DITKit::ClipReport&, const std::optional<Path>&,
                                            const Path& outputDir)>
            repair = DITKit::ClipDoctor::repair;
        /// Throws when the image cannot be opened or read.
        std::function<std::vector<Finding>(
            const Path& image,
            const std::function<void(const DITKit::CardCarver::CarveProgress&)>&)>
            scanImage = scanCardImage;
        std::function<DITKit::RepairOutcome(const Finding&, const Path& image,
                                            const Path& outputDir,
                                            const std::optional<Path>& reference, int index)>
            extract = extractFinding;

        static std::vector<Finding> scanCardImage(
            const Path& image,
            const std::function<void(const DITKit::CardCarver::CarveProgress&)>& progress);
        static DITKit::RepairOutcome extractFinding(const Finding& finding, const Path& image,
                                                    const Path& outputDir,
                                                    const std::optional<Path>& reference,
                                                    int index);
    };

    explicit RecoverViewModel(AppContext context, QObject* parent = nullptr);
    RecoverViewModel(AppContext context, Engine engine, QObject* parent = nullptr);

    const std::optional<Path>& cardDir() const { return cardDir_; }
    const std::optional<Path>& outputDir() const { return outputDir_; }
    const std::optional<Path>& reference() const { return reference_; }
    Stage stage() const { return stage_; }
    const std::shared_ptr<const DITKit::RecoveryScan>& scan() const { return scan_; }
    const std::vector<DITKit::RepairOutcome>& outcomes() const { return outcomes_; }
    /// Clips handled so far in the current repair run, failed ones included.
    int repairDone() const { return repairDone_; }
    const std::optional<Path>& imageURL() const { return imageURL_; }
    CarveStage carveStage() const { return carveStage_; }
    const std::vector<Finding>& carveFindings() const { return carveFindings_; }
    const std::vector<DITKit::RepairOutcome>& carveOutcomes() const { return carveOutcomes_; }
    double carveProgress() const { return carveProgress_; }
    /// Why the last image scan found nothing: the engine's error text.
    const std::optional<QString>& carveError() const { return carveError_; }
    /// Why nothing may be written into the output folder: it lies on the
    /// card being scanned. Repairs and carves wait for another folder.
    const std::optional<QString>& outputRefusal() const { return outputRefusal_; }

    /// A repair or carve run is writing into the output folder: no other
    /// run may start, and the state they write into stays as it is.
    bool isWriting() const;
    /// Work runs or a finished result is shown: leaving the mode must not
    /// throw it away.
    bool holdsWork() const;
    /// What quitting now would stop: a running repair or carve, as the
    /// question to ask first; absent when quitting stops nothing.
    std::optional<QString> quitQuestion() const;
    bool canScan() const;
    bool needsReference() const;
    bool canRepair() const;
    bool canScanImage() const;
    bool canChooseImage() const;
    bool canCarve() const;
    bool canReset() const;

    ClipsDisplay clipsDisplay() const;
    CarveDisplay carveDisplay() const;

    /// The healthy movie clip with the largest size (the first of equal
    /// sizes), extension compared lower-cased; none when there is none.
    static std::optional<Path> automaticReference(const DITKit::RecoveryScan& scan);

public slots:
    /// "New Scan": both roads back to their first state; the card folder,
    /// the output folder and the last counts stay.
    void reset();
    void chooseCard();
    void chooseReference();
    void chooseOutput();
    void chooseImage();
    void runScan();
    void runRepair();
    void reveal();
    void scanImage();
    void extractAll();

signals:
    void changed();

private:
    /// Checks the output folder against the card folder, as both are chosen.
    void checkOutput();

    AppContext context_;
    Engine engine_;
    std::optional<Path> cardDir_;
    std::optional<Path> outputDir_;
    std::optional<Path> reference_;
    Stage stage_ = Stage::setup;
    std::shared_ptr<const DITKit::RecoveryScan> scan_;
    std::vector<DITKit::RepairOutcome> outcomes_;
    int repairDone_ = 0;
    std::optional<Path> imageURL_;
    CarveStage carveStage_ = CarveStage::idle;
    std::vector<Finding> carveFindings_;
    std::vector<DITKit::RepairOutcome> carveOutcomes_;
    double carveProgress_ = 0;
    std::optional<QString> carveError_;
    std::optional<QString> outputRefusal_;
    /// A result is taken only from the latest folder scan and image scan,
    /// so a scan of an earlier folder or image never lands on the one now
    /// chosen.
    CurrentRun folderScan_;
    CurrentRun imageScan_;
};

} // namespace brenlo_app
