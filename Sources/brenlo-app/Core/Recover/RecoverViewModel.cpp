/*
 * Runs the Recover mode's two roads, a folder scan followed by repairs and an image scan followed
 * by carving, and builds the page's displays from their state. Each road has its own stage, while
 * the output folder and the reference clip serve both. An action checks its guard, sets the stage,
 * emits changed() and hands an engine function to a background task; the task's receiver stores
 * the results and moves the stage on. Scans also take a run number, so that results of an
 * abandoned scan are dropped.
 */
#include "brenlo-app/Core/Recover/RecoverViewModel.h"

#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Core/Recover/RecoverOutputCheck.h"
#include "brenlo-app/Core/Recover/RecoverTexts.h"

#include <algorithm>
#include <cstdint>
#include <variant>

namespace brenlo_app {

namespace {

using DITKit::RepairOutcome;

/// What the image scan's task sends back: a fraction, the findings or the
/// error that ended it.
struct ImageScanFailure {
    // The exception's text, copied because the exception itself ends with the task's catch block.
    std::string message;
};
using ImageScanEvent =
    std::variant<double, std::vector<RecoverViewModel::Finding>, ImageScanFailure>;

QString folderField(const std::optional<std::filesystem::path>& folder, const QString& none) {
    return folder ? pathText(*folder) : none;
}

std::vector<OutcomeLine> outcomeLines(const std::vector<RepairOutcome>& outcomes) {
    std::vector<OutcomeLine> lines;
    for (const auto& outcome : outcomes) {
        lines.push_back(RecoverText::outcomeLine(outcome));
    }
    return lines;
}

} // namespace

std::vector<RecoverViewModel::Finding> RecoverViewModel::Engine::scanCardImage(
    const Path& image,
    const std::function<void(const DITKit::CardCarver::CarveProgress&)>& progress) {
    return DITKit::CardCarver().scan(image, {}, progress);
}

DITKit::RepairOutcome RecoverViewModel::Engine::extractFinding(const Finding& finding,
                                                               const Path& image,
                                                               const Path& outputDir,
                                                               const std::optional<Path>& reference,
                                                               int index) {
    return DITKit::CardCarver().extract(finding, image, outputDir, reference, index);
}

RecoverViewModel::RecoverViewModel(AppContext context, QObject* parent)
    : RecoverViewModel(context, Engine{}, parent) {}

// Takes the engine's functions from the caller, so scans, repairs and carves can run on others
// than the default ones.
RecoverViewModel::RecoverViewModel(AppContext context, Engine engine, QObject* parent)
    : QObject(parent), context_(context), engine_(std::move(engine)) {}

// Writing on either road locks both: scanning, repairing, carving, choosing an image and resetting
// all ask this first. A repair and a carve therefore never run at the same time.
bool RecoverViewModel::isWriting() const {
    return stage_ == Stage::repairing || carveStage_ == CarveStage::extracting;
}

// Finished results count as work too, not only running tasks. The background tasks are asked as
// well because a scan abandoned by reset() may still run while both stages are back at rest.
bool RecoverViewModel::holdsWork() const {
    return stage_ != Stage::setup || carveStage_ != CarveStage::idle ||
           BackgroundTasks::hasWorkFor(*this);
}

// Only repairs and carves, which write files, raise a question; a running scan does not.
std::optional<QString> RecoverViewModel::quitQuestion() const {
    if (stage_ == Stage::repairing) {
        return QString("A repair is running. Stop it and quit?");
    }
    if (carveStage_ == CarveStage::extracting) {
        return QString("A carve is running. Stop it and quit?");
    }
    return std::nullopt;
}

bool RecoverViewModel::canScan() const {
    return cardDir_ && stage_ != Stage::scanning && !isWriting();
}

bool RecoverViewModel::needsReference() const {
    if (reference_ || !scan_) {
        return false;
    }
    const auto damaged = scan_->damaged();
    // Of the damaged clips, only those with a missing index call for a reference.
    return std::any_of(damaged.begin(), damaged.end(), [](const DITKit::ClipReport& report) {
        return report.diagnosis.kind() == DITKit::ClipDiagnosis::Case::missingIndex;
    });
}

bool RecoverViewModel::canRepair() const {
    return outputDir_ && !outputRefusal_ && stage_ == Stage::results && scan_ &&
           !scan_->damaged().empty() && !isWriting();
}

bool RecoverViewModel::canScanImage() const {
    return imageURL_ && carveStage_ != CarveStage::scanning && !isWriting();
}

bool RecoverViewModel::canChooseImage() const {
    return !isWriting();
}

bool RecoverViewModel::canCarve() const {
    // `found` is also the stage after a scan that failed or found nothing, so this can hold with
    // no findings; extractAll() handles that case itself.
    return imageURL_ && outputDir_ && !outputRefusal_ && carveStage_ == CarveStage::found &&
           !isWriting();
}

bool RecoverViewModel::canReset() const {
    return !isWriting();
}

ClipsDisplay RecoverViewModel::clipsDisplay() const {
    ClipsDisplay display;
    display.card = folderField(cardDir_, "No card selected");
    display.scanning = stage_ == Stage::scanning;
    display.canScan = canScan();
    display.canReset = canReset();
    // Without a scan result `diagnosis` stays unset, which tells the page to show none of its
    // panels.
    if (!scan_) {
        return display;
    }
    const auto damaged = std::int64_t(scan_->damaged().size());
    DiagnosisDisplay diagnosis;
    diagnosis.summary = RecoverText::diagnosisSummary(*scan_);
    diagnosis.anyDamaged = damaged > 0;
    // Hands over the shared scan and a function that words one row, so a card with thousands of
    // clips does not need all its lines made at each change.
    diagnosis.reports = {scan_, scan_->reports.size(),
                         [](const DITKit::RecoveryScan& scan, std::size_t row) {
                             return RecoverText::reportLine(scan.reports[row]);
                         }};
    diagnosis.reference = RecoverText::referenceField(reference_);
    diagnosis.needsReference = needsReference();
    diagnosis.outputFolder = folderField(outputDir_, "No output folder");
    diagnosis.outputRefusal = outputRefusal_;
    if (stage_ == Stage::repairing) {
        // Counts finished clips. With 5 damaged clips the text runs from 0/5 to 4/5, since the
        // fifth outcome also ends the repairing stage.
        diagnosis.repairing = RecoverText::repairing(repairDone_, damaged);
    }
    diagnosis.repairButton = RecoverText::repairButton(damaged);
    diagnosis.canRepair = canRepair();
    diagnosis.outcomes = outcomeLines(outcomes_);
    diagnosis.allSucceeded = RecoverText::allSucceeded(outcomes_);
    display.diagnosis = std::move(diagnosis);
    return display;
}

CarveDisplay RecoverViewModel::carveDisplay() const {
    CarveDisplay display;
    display.image = imageURL_ ? pathText(imageURL_->filename()) : QString("No image selected");
    display.canChooseImage = canChooseImage();
    display.scanning = carveStage_ == CarveStage::scanning;
    display.canScanImage = canScanImage();
    display.progress = carveProgress_;
    // Covers failed scans as well as successful ones. While the carve runs this is false, so the
    // findings are left out and the page gets the "Carving" text and the outcomes so far.
    const bool scanned = carveStage_ == CarveStage::found || carveStage_ == CarveStage::done;
    if (scanned && carveFindings_.empty()) {
        display.nothingFound = RecoverText::nothingFound(carveError_);
        display.scanFailed = carveError_.has_value();
    }
    if (scanned) {
        for (const auto& finding : carveFindings_) {
            display.findings << RecoverText::findingLine(finding);
        }
    }
    display.outputFolder = folderField(outputDir_, "No output folder");
    display.outputRefusal = outputRefusal_;
    display.carveButton = RecoverText::carveButton(std::int64_t(carveFindings_.size()));
    display.canCarve = canCarve();
    if (carveStage_ == CarveStage::extracting) {
        display.carving = RecoverText::carving(std::int64_t(carveOutcomes_.size()),
                                               std::int64_t(carveFindings_.size()));
    }
    display.outcomes = outcomeLines(carveOutcomes_);
    display.done = carveStage_ == CarveStage::done;
    return display;
}

std::optional<RecoverViewModel::Path>
RecoverViewModel::automaticReference(const DITKit::RecoveryScan& scan) {
    std::optional<DITKit::ClipReport> best;
    for (const auto& report : scan.healthy()) {
        // A healthy file that is not a movie by its extension cannot serve as a reference, however
        // large it is.
        if (DITKit::ClipDoctor::movieExtensions().count(
                DITKit::ClipDoctor::extensionOf(report.url)) == 0) {
            continue;
        }
        // Strictly larger, so the first of equal clips stays: of sizes 4, 9 and 9 the second clip
        // is taken.
        if (!best || report.size > best->size) {
            best = report;
        }
    }
    return best ? std::optional(best->url) : std::nullopt;
}

void RecoverViewModel::reset() {
    // A running repair or carve still adds to the outcomes cleared below and moves the stage on,
    // so it must end first.
    if (!canReset()) {
        return;
    }
    // The card, the output folder and the refusal that depends on them are kept, so the next scan
    // can start without choosing them again.
    stage_ = Stage::setup;
    scan_.reset();
    outcomes_.clear();
    reference_.reset();
    imageURL_.reset();
    carveFindings_.clear();
    carveOutcomes_.clear();
    carveStage_ = CarveStage::idle;
    carveError_.reset();
    // Starting new runs makes any scan still under way out of date; otherwise its late result
    // would bring back what was just cleared.
    folderScan_.begin();
    imageScan_.begin();
    emit changed();
}

void RecoverViewModel::chooseCard() {
    if (const auto folder = context_.platform.chooseFolder("Choose the card or folder to scan")) {
        cardDir_ = *folder;
        // The refusal depends on both folders, so choosing either one checks the pair again.
        checkOutput();
        emit changed();
    }
}

void RecoverViewModel::chooseReference() {
    if (const auto file =
            context_.platform.chooseFile("Pick a HEALTHY clip from the same camera/settings")) {
        reference_ = *file;
        emit changed();
    }
}

void RecoverViewModel::chooseOutput() {
    if (const auto folder =
            context_.platform.chooseFolder("Choose where to write recovered clips")) {
        outputDir_ = *folder;
        checkOutput();
        emit changed();
    }
}

void RecoverViewModel::checkOutput() {
    // Cleared first, so a refusal of an earlier pair does not outlive it; while either folder is
    // missing there is none.
    outputRefusal_.reset();
    if (cardDir_ && outputDir_) {
        if (const auto refusal = brenlo_app::outputRefusal(*cardDir_, *outputDir_)) {
            outputRefusal_ = RecoverText::outputRefusal(*refusal);
        }
    }
}

void RecoverViewModel::chooseImage() {
    if (!canChooseImage()) {
        return;
    }
    const auto file =
        context_.platform.chooseFile("Choose the raw card image (.img / .dmg made with ddrescue)");
    if (!file) {
        return;
    }
    imageURL_ = *file;
    // Findings describe places in the old image. Carving them from the new one would cut out the
    // wrong bytes, so the road starts over and a scan still running is made out of date.
    carveStage_ = CarveStage::idle;
    carveFindings_.clear();
    carveOutcomes_.clear();
    carveError_.reset();
    imageScan_.begin();
    emit changed();
}

void RecoverViewModel::runScan() {
    if (!canScan()) {
        return;
    }
    // Set before the task starts, so that the page shows the scan at once and canScan() turns down
    // a second one.
    stage_ = Stage::scanning;
    scan_.reset();
    outcomes_.clear();
    const auto run = folderScan_.begin();
    emit changed();
    // The work gets its own copies of the folder and the scan function and does not touch this
    // object; only the receiver changes the state.
    context_.tasks.run(
        this, [folder = *cardDir_, scan = engine_.scan] { return scan(folder); },
        [this, run](DITKit::RecoveryScan result) {
            // After reset() a new scan can start while the old one still runs; the run number
            // tells their results apart.
            if (!folderScan_.isCurrent(run)) {
                return;
            }
            // Assigned even when no clip qualifies, so each finished scan replaces or clears a
            // reference picked earlier.
            reference_ = automaticReference(result);
            scan_ = std::make_shared<const DITKit::RecoveryScan>(std::move(result));
            stage_ = Stage::results;
            emit changed();
        });
}

void RecoverViewModel::runRepair() {
    if (!canRepair()) {
        return;
    }
    stage_ = Stage::repairing;
    outcomes_.clear();
    repairDone_ = 0;
    emit changed();
    // One task repairs the clips one after another: two repairs never race
    // for one free output name.
    // Quitting stops the run before its next clip.
    auto flag = std::make_shared<CancellationFlag>();
    // Clips, reference and output folder are captured as they are now, so choosing others during
    // the run changes only the next one.
    context_.tasks.stream<RepairOutcome>(
        this,
        [clips = scan_->damaged(), reference = reference_, output = *outputDir_,
         repair = engine_.repair, flag](const EventSender<RepairOutcome>& send) {
            for (const auto& clip : clips) {
                // Looked at between clips only: a repair that has begun is finished, and its
                // outcome sent, before the run stops.
                if (flag->isCancelled()) {
                    return;
                }
                send.send(repair(clip, reference, output));
            }
        },
        [this, total = scan_->damaged().size()](RepairOutcome outcome) {
            outcomes_.push_back(std::move(outcome));
            repairDone_ = int(outcomes_.size());
            // Failed repairs send an outcome too, so the number received, not the successes, ends
            // the run. canRepair() has made sure there is at least one clip; with none, no outcome
            // would arrive to leave the repairing stage.
            if (outcomes_.size() == total) {
                stage_ = Stage::results;
            }
            emit changed();
        },
        {TaskKind::ordinary, flag});
}

void RecoverViewModel::reveal() {
    if (outputDir_) {
        context_.platform.reveal({*outputDir_});
    }
}

void RecoverViewModel::scanImage() {
    if (!canScanImage()) {
        return;
    }
    carveStage_ = CarveStage::scanning;
    carveFindings_.clear();
    carveOutcomes_.clear();
    carveProgress_ = 0;
    carveError_.reset();
    const auto run = imageScan_.begin();
    emit changed();
    context_.tasks.stream<ImageScanEvent>(
        this,
        [image = *imageURL_, scan = engine_.scanImage](const EventSender<ImageScanEvent>& send) {
            // An exception becomes an event like the others, so the receiver learns of the failure
            // and can end the scanning stage.
            try {
                // Fractions are sent from inside the scan and the findings only once it returns,
                // so the findings come last.
                send.send(scan(image, [&send](const DITKit::CardCarver::CarveProgress& progress) {
                    send.send(progress.fraction());
                }));
            } catch (const std::exception& error) {
                send.send(ImageScanFailure{error.what()});
            }
        },
        [this, run](ImageScanEvent event) {
            // Only the latest scan of the image now chosen, while it runs.
            if (!imageScan_.isCurrent(run) || carveStage_ != CarveStage::scanning) {
                return;
            }
            if (const auto* fraction = std::get_if<double>(&event)) {
                carveProgress_ = *fraction;
            } else if (auto* findings = std::get_if<std::vector<Finding>>(&event)) {
                carveFindings_ = std::move(*findings);
                carveStage_ = CarveStage::found;
            } else {
                // The findings were cleared at the start and stay empty, which makes
                // carveDisplay() show this error as the reason nothing was found.
                carveError_ = QString::fromStdString(std::get<ImageScanFailure>(event).message);
                carveStage_ = CarveStage::found;
            }
            emit changed();
        });
}

void RecoverViewModel::extractAll() {
    if (!canCarve()) {
        return;
    }
    carveStage_ = CarveStage::extracting;
    carveOutcomes_.clear();
    emit changed();
    const auto findings = carveFindings_;
    // With no findings the task would send no outcome and the stage would stay at extracting, so
    // the carve is finished here.
    if (findings.empty()) {
        carveStage_ = CarveStage::done;
        emit changed();
        return;
    }
    auto flag = std::make_shared<CancellationFlag>();
    context_.tasks.stream<RepairOutcome>(
        this,
        [findings, image = *imageURL_, output = *outputDir_, reference = reference_,
         extract = engine_.extract, flag](const EventSender<RepairOutcome>& send) {
            for (std::size_t index = 0; index < findings.size() && !flag->isCancelled(); ++index) {
                // The engine gets a number counted from 1: the first finding, at index 0, is
                // passed as 1. Its position in the list fixes the number, whether or not earlier
                // findings succeeded.
                send.send(extract(findings[index], image, output, reference, int(index) + 1));
            }
        },
        [this, total = findings.size()](RepairOutcome outcome) {
            carveOutcomes_.push_back(std::move(outcome));
            // As with repairs, each finding counts once whether it succeeded or not; of three
            // findings, the third outcome ends the carve.
            if (carveOutcomes_.size() == total) {
                carveStage_ = CarveStage::done;
            }
            emit changed();
        },
        {TaskKind::ordinary, flag});
}

} // namespace brenlo_app
