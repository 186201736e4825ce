/*
 * Takes an offload from setup through copying to its result and the erase of the card, as a state
 * machine around stage_ on the GUI thread. User actions change the state and start background
 * tasks, which hold copies of their inputs and hand results back to callbacks on that thread. The
 * display functions build their structs from the current state, and changed() is emitted when it
 * has changed. Run tokens sort out late results: beginRun makes earlier offload and erase-check
 * tokens stale, and scanCard does so for scans. An erase under way is tracked apart in
 * isFormatting_, which survives a change of stage.
 */
#include "brenlo-app/Core/Offload/OffloadViewModel.h"

#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/Overloaded.h"
#include "brenlo-app/Core/Format.h"
#include "brenlo-app/Core/Offload/OffloadTexts.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Core/ReportFiles.h"

#include <algorithm>
#include <cstdint>

namespace brenlo_app {
namespace {

using DITKit::CardFormatter;

/// The 4 MiB chunk of every read and write of the offload.
constexpr std::size_t copyBufferSize = 4 * 1024 * 1024;

/// The files of a result that are not verified: the rows of its list.
struct FailedFiles {
    // Shared with the view model, so a list still held by a page can make its rows after beginRun
    // has dropped the result.
    std::shared_ptr<const DITKit::OffloadResult> result;
    /// Their places in `result->files`, in order.
    std::vector<std::size_t> files;
};

// Keeps only the indices of the failed files; the texts are made when a row is asked for. With
// four files of which the second and fourth failed, the indices are 1 and 3, and row 1 shows
// files[3].
ListRows<QString> failedFileRows(std::shared_ptr<const DITKit::OffloadResult> result) {
    auto rows = std::make_shared<FailedFiles>();
    for (std::size_t index = 0; index < result->files.size(); ++index) {
        if (!result->files[index].verified()) {
            rows->files.push_back(index);
        }
    }
    rows->result = std::move(result);
    // Read before the return, whose first element moves rows away.
    const auto count = rows->files.size();
    return {std::shared_ptr<const FailedFiles>(std::move(rows)), count,
            [](const FailedFiles& failed, std::size_t row) {
                return OffloadText::failedFile(*failed.result,
                                               failed.result->files[failed.files[row]]);
            }};
}

} // namespace

DITKit::SourceScanner::ScanResult
OffloadViewModel::Engine::scanCard(const std::filesystem::path& folder) {
    return DITKit::SourceScanner().scan(folder);
}

DITKit::OffloadResult
OffloadViewModel::Engine::runOffload(const DITKit::OffloadRequest& request,
                                     std::function<bool()> isCancelled,
                                     const DITKit::OffloadEngine::ProgressCallback& progress) {
    // Each call builds its own engine, so nothing but the request, the cancellation check and the
    // callback reaches a run.
    return DITKit::OffloadEngine(copyBufferSize, std::move(isCancelled)).run(request, progress);
}

OffloadViewModel::OffloadViewModel(AppContext context, QObject* parent)
    : OffloadViewModel(context, Engine{}, parent) {}

// Every background task copies the function or formatter it needs out of engine_, so an Engine
// passed in here replaces the scan, the offload and the erase together.
OffloadViewModel::OffloadViewModel(AppContext context, Engine engine, QObject* parent)
    : QObject(parent), context_(context), engine_(std::move(engine)) {}

// The stage must be setup, so a scan under way holds the start back too. A failed scan does not:
// it returns to setup, and scan_ is not looked at here.
bool OffloadViewModel::canStart() const {
    return source_ && !destinations_.empty() &&
           DITKit::OffloadEngine::isValidReelName(reelName_.toStdString()) &&
           stage_ == Stage::setup && !isFormatting_;
}

// Explains only a running erase and a bad reel name. An empty answer does not mean that the
// offload can start: with no backup folder added, canStart is false while this may have nothing to
// say.
std::optional<QString> OffloadViewModel::startBlocker() const {
    if (isFormatting_) {
        return QString("The card erase is still running — a new offload can start once it ends.");
    }
    if (reelName_.isEmpty()) {
        // Choosing the card names the reel; until then there is nothing to say.
        if (!source_) {
            return std::nullopt;
        }
        return QString("Enter a reel name to start.");
    }
    if (const auto name = reelName_.toStdString(); !DITKit::OffloadEngine::isValidReelName(name)) {
        // The engine's own refusal, which the run would otherwise end with.
        return QString::fromStdString(DITKit::OffloadError::invalidReelName(name).what());
    }
    return std::nullopt;
}

// Also true on the setup page while a background task of this view model runs or its events are
// still queued, such as a report being saved.
bool OffloadViewModel::holdsWork() const {
    return stage_ != Stage::setup || BackgroundTasks::hasWorkFor(*this);
}

std::optional<QString> OffloadViewModel::quitQuestion() const {
    if (isFormatting_) {
        // The erase is never interrupted: quitting waits for it.
        return QString("The card is being erased. Quit once the erase has ended?");
    }
    if (stage_ == Stage::running) {
        return QString("An offload is running. Stop it and quit?");
    }
    return std::nullopt;
}

// Built anew from the current card and reel name at each call, so erase tasks take a copy and are
// not touched by later edits.
std::optional<CardFormatter::FormatPlan> OffloadViewModel::formatPlan() const {
    if (!source_) {
        return std::nullopt;
    }
    return CardFormatter::FormatPlan{*source_, reelName_.toStdString(),
                                     CardFormatter::FileSystem::exFAT};
}

SetupDisplay OffloadViewModel::setupDisplay() const {
    SetupDisplay display;
    display.source = source_ ? pathText(*source_) : QString("No card selected");
    display.scanning = stage_ == Stage::scanning;
    if (scan_ && !display.scanning) {
        display.scanBadges = OffloadText::scanBadges(*scan_);
    }
    for (const auto& folder : destinations_) {
        display.drives.push_back({folderName(folder), pathText(folder)});
    }
    const auto& algorithms = DITKit::allCases<DITKit::HashAlgorithm>;
    display.algorithmIndex = static_cast<int>(
        std::find(algorithms.begin(), algorithms.end(), algorithm_) - algorithms.begin());
    display.startBlocker = startBlocker();
    display.canStart = canStart();
    return display;
}

ProgressDisplay OffloadViewModel::progressDisplay() const {
    ProgressDisplay display;
    display.phase = OffloadText::phase(progress_);
    if (progress_) {
        display.percent = percentComplete(*progress_);
        if (progress_->currentFile) {
            display.currentFile = QString::fromStdString(*progress_->currentFile);
        }
        display.badges = OffloadText::progressBadges(*progress_, destinations_.size());
    }
    return display;
}

ResultDisplay OffloadViewModel::resultDisplay() const {
    ResultDisplay display;
    display.failureTitle = runCancelled_ ? "Offload Cancelled" : "Offload Failed";
    // A run that threw shows its failure alone, so the error is looked at before the result.
    if (errorMessage_) {
        display.failure = errorMessage_;
        return display;
    }
    // receive sets the result and the gate together; until then neither panel is filled.
    if (!result_ || !gate_) {
        return display;
    }
    // The same verdict as the report's and the erase gate's.
    const auto verdict = result_->verdict();
    VerificationDisplay verification;
    verification.verified = verdict.verified();
    verification.heading = verification.verified ? "All Files Verified" : "Verification Problems";
    verification.badges = OffloadText::resultBadges(*result_);
    verification.failedFiles = failedFiles_;
    for (const auto& folder : result_->unreadableFolders) {
        verification.unreadableFolders << QString::fromStdString(folder);
    }
    for (const auto& problem : verdict.destinationProblems()) {
        verification.backupProblems << QString::fromStdString(problem);
    }
    for (const auto& note : result_->reelFolderNotes()) {
        verification.reelFolderNotes << QString::fromStdString(note);
    }
    verification.reportStatus = reportStatus_;
    display.verification = std::move(verification);
    display.erase = eraseDisplay();
    return display;
}

// Joins three sources: the gate's verdict on the copies, the erase layer's answer in eraseCheck_,
// and the outcome of an erase already run. With an eligible gate and no answer yet, the erase is
// offered, the command reads "Checking the card…" and canErase is false. A refusal then withdraws
// the offer, removes the command and takes over both the reason and the warning.
EraseDisplay OffloadViewModel::eraseDisplay() const {
    EraseDisplay erase;
    // Where the erase layer refuses the card, its refusal is the reason.
    const auto refusal = eraseCheck_ ? eraseCheck_->refusal : std::nullopt;
    erase.allowed = gate_ && gate_->eligible;
    erase.refused = refusal.has_value();
    // Once an erase has run, the card is no longer the one the gate spoke for.
    erase.offered = erase.allowed && !erase.refused && !formatStatus_;
    erase.reason = refusal.value_or(gate_ ? QString::fromStdString(gate_->reason) : QString());
    erase.status = formatStatus_;
    erase.statusNote = formatNote_;
    const int copies = gate_ ? gate_->verifiedCopies : 0;
    erase.warning = refusal.value_or(
        "This permanently erases the source card. Your footage is verified on " +
        QString::number(copies) + " drives, so this is safe — but it cannot be undone.");
    if (formatPlan() && !refusal) {
        erase.command = eraseCheck_ ? eraseCheck_->command : QString("Checking the card…");
    }
    // Needs the answer itself, not just the lack of a refusal, so the erase stays disabled while
    // the check is still running.
    erase.canErase = eraseCheck_ && !refusal && !isFormatting_ && !formatStatus_;
    return erase;
}

// Multiplies before dividing to keep the precision: 999 of 1000 bytes gives 99900 / 1000, which is
// 99. Dividing first would give 0 for every unfinished run.
int OffloadViewModel::percentComplete(const DITKit::OffloadProgress& progress) {
    const auto total = progress.totalBytes;
    // An empty card has a total of 0, which must not reach the division.
    if (total < 1) {
        return 0;
    }
    // Keeps the answer within 0 to 100 even if the count is negative or runs past the total.
    const auto done = std::clamp<std::int64_t>(progress.bytesCompleted, 0, total);
    if (const auto scaled = DITKit::checkedMultiply(done, std::int64_t{100})) {
        return static_cast<int>(*scaled / total);
    }
    // Beyond 92 PB a hundredth of the total is exact enough, but 100% still
    // means every byte.
    return static_cast<int>(std::min<std::int64_t>(done / (total / 100), done < total ? 99 : 100));
}

// Clears all that belongs to the previous run before the new stage is shown. isFormatting_ is left
// alone on purpose of the rule in canStart: an erase still running must go on blocking a new
// offload.
void OffloadViewModel::beginRun(Stage stage) {
    progress_.reset();
    result_.reset();
    failedFiles_ = {};
    gate_.reset();
    errorMessage_.reset();
    runCancelled_ = false;
    formatStatus_.reset();
    formatNote_.reset();
    reportStatus_.reset();
    eraseCheck_.reset();
    // From here on, a report or an erase that finishes late finds its token stale and leaves the
    // new run's status lines alone.
    offloadRun_.begin();
    eraseCheckRun_.begin();
    stage_ = stage;
    emit changed();
}

void OffloadViewModel::reset() {
    // Read first, because beginRun clears formatStatus_. The status is also set by an erase that
    // failed, so the card is scanned again after either outcome.
    const bool erased = formatStatus_.has_value();
    beginRun(Stage::setup);
    if (erased && source_) {
        scanCard(*source_);
    }
}

void OffloadViewModel::chooseSource() {
    const auto folder = context_.platform.selectFolder("Choose Camera Card / Source");
    if (!folder) {
        return;
    }
    source_ = *folder;
    // Replaces the present reel name, even one typed by hand, because the default is derived from
    // the folder just chosen.
    reelName_ = Format::defaultReel(*folder);
    scanCard(*folder);
}

// Clears the old scan at once, so its badges are never shown for the new folder. If folder B is
// chosen while A is being scanned, A's token is stale when its result arrives; the stage then
// stays at scanning until B's result comes.
void OffloadViewModel::scanCard(const std::filesystem::path& folder) {
    scan_.reset();
    stage_ = Stage::scanning;
    const auto run = scanRun_.begin();
    emit changed();

    context_.tasks.run(
        this,
        [folder, scan = engine_.scan]() -> std::optional<DITKit::SourceScanner::ScanResult> {
            try {
                return scan(folder);
            } catch (const std::exception&) {
                // A failed scan comes back as an empty value, so the callback still runs and takes
                // the page out of the scanning stage.
                return std::nullopt;
            }
        },
        [this, run](std::optional<DITKit::SourceScanner::ScanResult> scan) {
            // A later choice's scan describes the card now shown.
            if (!scanRun_.isCurrent(run)) {
                return;
            }
            scan_ = std::move(scan);
            stage_ = Stage::setup;
            emit changed();
        });
}

void OffloadViewModel::addDestination() {
    const auto folder = context_.platform.selectFolder("Add Backup Drive");
    // Paths are compared as written, so the same folder reached by two different spellings counts
    // as two destinations.
    if (!folder ||
        std::find(destinations_.begin(), destinations_.end(), *folder) != destinations_.end()) {
        return;
    }
    destinations_.push_back(*folder);
    emit changed();
}

void OffloadViewModel::removeDestination(std::size_t index) {
    // An index past the end is ignored.
    if (index < destinations_.size()) {
        destinations_.erase(destinations_.begin() + static_cast<std::ptrdiff_t>(index));
        emit changed();
    }
}

void OffloadViewModel::setReelName(const QString& name) {
    // An unchanged name emits nothing, so a text field that writes its content back on changed()
    // does not set off an endless round.
    if (name != reelName_) {
        reelName_ = name;
        emit changed();
    }
}

void OffloadViewModel::setAlgorithm(DITKit::HashAlgorithm algorithm) {
    if (algorithm != algorithm_) {
        algorithm_ = algorithm;
        emit changed();
    }
}

// Only the worker's last event, a result or a failure, moves the stage on from running; progress
// events just replace progress_.
void OffloadViewModel::start() {
    if (!canStart()) {
        return;
    }
    // The flag is shared by all runs of this view model. Without the reset, a run started after a
    // cancelled one would be cancelled at its first check.
    cancelFlag_->reset();
    beginRun(Stage::running);

    // Copied into the task, so the worker never reads the view model's fields from its own thread.
    const DITKit::OffloadRequest request{*source_, destinations_, algorithm_,
                                         reelName_.toStdString()};
    context_.tasks.stream<OffloadEvent>(
        this,
        [request, flag = cancelFlag_,
         offload = engine_.offload](const EventSender<OffloadEvent>& send) {
            try {
                send.send(offload(
                    request, [flag] { return flag->isCancelled(); },
                    [&send](const DITKit::OffloadProgress& progress) { send.send(progress); }));
            } catch (const DITKit::OffloadError& error) {
                // The error's kind tells the user's cancel from a real failure, which decides the
                // title of the result page.
                send.send(OffloadFailure{error.what(),
                                         error.kind() == DITKit::OffloadError::Case::cancelled});
            } catch (const std::exception& error) {
                // The cancelled field keeps its default, false.
                send.send(OffloadFailure{error.what()});
            }
        },
        [this](OffloadEvent event) { receive(std::move(event)); },
        {TaskKind::ordinary, cancelFlag_});
}

// Runs on the GUI thread, once for each event and in the order sent.
void OffloadViewModel::receive(OffloadEvent event) {
    std::visit(DITKit::Overloaded{
                   [this](const DITKit::OffloadProgress& progress) { progress_ = progress; },
                   [this](DITKit::OffloadResult& result) {
                       // Moved out of the event rather than copied, then held as a shared constant
                       // object, which the failed-file rows and the report task keep alive for
                       // themselves.
                       result_ = std::make_shared<const DITKit::OffloadResult>(std::move(result));
                       failedFiles_ = failedFileRows(result_);
                       // The gate must be set before checkErase, which returns at once without an
                       // eligible one.
                       gate_ = engine_.formatter.gate(*result_, minimumCopies);
                       stage_ = Stage::finished;
                       checkErase();
                   },
                   [this](const OffloadFailure& failure) {
                       errorMessage_ = QString::fromStdString(failure.message);
                       runCancelled_ = failure.cancelled;
                       stage_ = Stage::finished;
                   },
               },
               event);
    emit changed();
}

void OffloadViewModel::cancel() {
    // Only raises the flag. The stage stays at running until the engine notices and the worker's
    // failure event arrives.
    cancelFlag_->cancel();
}

void OffloadViewModel::saveReport() {
    if (!result_) {
        return;
    }
    const auto folder = context_.platform.selectFolder("Save Offload Report to…");
    if (!folder) {
        return;
    }
    reportStatus_.reset();
    emit changed();

    saveReportInBackground(
        context_, this,
        [result = result_] { return DITKit::Report::offload(*result, std::nullopt, std::nullopt); },
        *folder,
        [this, run = offloadRun_.token()](const StatusLine& status) {
            if (offloadRun_.isCurrent(run)) {
                reportStatus_ = status;
                emit changed();
            }
        });
}

// Asks the erase layer in the background what it would do with this card, so the sheet can show
// the command or the refusal before the user decides. Nothing is asked when the gate says no, an
// erase runs or one has already ended.
void OffloadViewModel::checkErase() {
    const auto plan = formatPlan();
    if (!gate_ || !gate_->eligible || !plan || isFormatting_ || formatStatus_) {
        return;
    }
    eraseCheck_.reset();
    // Makes the answer to an earlier check stale, so only the latest one can fill eraseCheck_.
    const auto run = eraseCheckRun_.begin();
    emit changed();

    context_.tasks.run(
        this,
        [formatter = engine_.formatter, plan = *plan, gate = *gate_]() -> EraseCheck {
            try {
                // Differs from formatCard's call only in the last argument: with true, the output
                // is kept as the command to show; with false, it is reported as the outcome of the
                // erase.
                return {QString::fromStdString(formatter.execute(plan, gate, true, true).output),
                        std::nullopt};
            } catch (const std::exception& error) {
                // Any exception counts as a refusal and its text becomes the reason shown, which
                // also keeps canErase false.
                return {{}, QString::fromStdString(error.what())};
            }
        },
        [this, run](const EraseCheck& check) {
            if (!eraseCheckRun_.isCurrent(run)) {
                return;
            }
            eraseCheck_ = check;
            emit changed();
        });
}

void OffloadViewModel::formatCard() {
    const auto plan = formatPlan();
    if (!gate_ || !gate_->eligible || !plan || isFormatting_) {
        return;
    }
    // Set before the task starts, so a second call returns at the guard above, and canStart
    // refuses a new offload until the callback clears it.
    isFormatting_ = true;
    formatStatus_.reset();
    formatNote_.reset();
    emit changed();

    /// The status line, and apart the note that the card is not mounted.
    struct Erased {
        StatusLine status;
        std::optional<QString> note;
    };
    context_.tasks.run(
        this,
        [formatter = engine_.formatter, plan = *plan, gate = *gate_]() -> Erased {
            try {
                const auto erased = formatter.execute(plan, gate, true, false);
                // The label, not the reel name: it is what the card is now called.
                return {{"✓ Card formatted as “" + QString::fromStdString(plan.label()) + "”.\n" +
                             QString::fromStdString(erased.output),
                         true},
                        erased.notMounted
                            ? std::optional(QString::fromStdString(*erased.notMounted))
                            : std::nullopt};
            } catch (const std::exception& error) {
                // A failure comes back as a status line too, so the callback always runs and
                // clears isFormatting_.
                return {{"✗ " + QString::fromStdString(error.what()), false}, std::nullopt};
            }
        },
        [this, run = offloadRun_.token()](const Erased& erased) {
            // Cleared whatever the token says: if the user has moved on to a new setup, the stale
            // outcome is dropped, but the start must still be released.
            isFormatting_ = false;
            if (offloadRun_.isCurrent(run)) {
                formatStatus_ = erased.status;
                formatNote_ = erased.note;
            }
            emit changed();
        },
        {TaskKind::uninterruptible, nullptr});
}

} // namespace brenlo_app
