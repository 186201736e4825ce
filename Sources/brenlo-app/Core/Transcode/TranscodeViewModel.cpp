/*
 * Holds the clips, output folder, preset, LUT and scale of a transcode batch, runs the batch in
 * the background and turns its events into the texts the page shows. `start` freezes the settings
 * into requests and hands them to `runTranscodeBatch`; the events come back one by one through
 * `receive`, which updates the progress, the finished and failed clips and, at the last event, the
 * stage. The stage goes from setup to running to finished, and `reset` leads back to setup.
 * `cancelFlag_` is shared with the running batch, while `batchRun_` marks which batch a late
 * report status belongs to.
 */
#include "brenlo-app/Core/Transcode/TranscodeViewModel.h"

#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/Overloaded.h"
#include "DITKit/Support/TextJoin.h"
#include "brenlo-app/Core/PathText.h"

#include <algorithm>
#include <cmath>

namespace brenlo_app {

bool TranscodeViewModel::Engine::ffmpegIsAvailable() {
    return DITKit::Transcoder().isFFmpegAvailable();
}

TranscodeClip TranscodeViewModel::Engine::transcoder(std::function<bool()> isCancelled) {
    // `std::function` needs a copyable callable, so the transcoder is held by shared pointer:
    // copies of the returned function use the same one, with the same cancellation check, for all
    // the clips of a batch.
    auto transcoder = std::make_shared<DITKit::Transcoder>(std::move(isCancelled));
    return [transcoder](const DITKit::TranscodeRequest& request,
                        const DITKit::Transcoder::ProgressCallback& progress) {
        return transcoder->run(request, progress);
    };
}

TranscodeViewModel::TranscodeViewModel(AppContext context, QObject* parent)
    : TranscodeViewModel(context, Engine{}, parent) {}

// ffmpeg is looked for once, here, and `canStart` reads the stored answer.
TranscodeViewModel::TranscodeViewModel(AppContext context, Engine engine, QObject* parent)
    : QObject(parent), context_(context), engine_(std::move(engine)),
      ffmpegAvailable_(engine_.isFFmpegAvailable()) {}

bool TranscodeViewModel::holdsWork() const {
    // The second test covers a report still being saved after `reset` has put the stage back to
    // setup.
    return stage_ != Stage::setup || BackgroundTasks::hasWorkFor(*this);
}

bool TranscodeViewModel::canStart() const {
    // The LUT check comes last, since it validates the file: the cheap tests spare that work while
    // the page is not ready anyway.
    return !inputs_.empty() && outputDir_ && stage_ == Stage::setup && ffmpegAvailable_ &&
           !lutProblem();
}

// Empty means that the LUT settings do not stand in the way of a start. The file is validated on
// each call and nothing is remembered, so the answer can change between two calls without any
// setting having changed.
std::optional<QString> TranscodeViewModel::lutProblem() const {
    if (!applyLUT_) {
        return std::nullopt;
    }
    // Run as it is, the batch would leave the look off without a word.
    if (!lutURL_) {
        return QString("No LUT chosen: choose a .cube or .3dl file, or turn off \u201C"
                       "Apply a 3D LUT\u201D.");
    }
    try {
        DITKit::LUT(*lutURL_).validate();
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    return std::nullopt;
}

DITKit::TranscodeRequest TranscodeViewModel::makeRequest(const std::filesystem::path& input,
                                                         const std::filesystem::path& out) const {
    std::optional<DITKit::LUT> lut;
    // A chosen LUT stays in `lutURL_` while the switch is off, so both have to be asked.
    if (applyLUT_ && lutURL_) {
        lut.emplace(*lutURL_);
    }
    return {input, out, preset_, lut, scaleLongEdge_};
}

std::size_t TranscodeViewModel::longEdgeChoice() const {
    const auto choice =
        std::find_if(longEdgeChoices.begin(), longEdgeChoices.end(),
                     [&](const LongEdgeChoice& each) { return each.pixels == scaleLongEdge_; });
    // A long edge that is not among the choices is shown as the first one; `scaleLongEdge_` itself
    // keeps its value and still goes into the requests.
    return choice == longEdgeChoices.end()
               ? 0
               : static_cast<std::size_t>(choice - longEdgeChoices.begin());
}

// Shows the command for the first clip only, built by the same `makeRequest` that `start` uses, so
// the preview follows the preset, LUT and scale of the real run.
std::optional<QString> TranscodeViewModel::commandPreview() const {
    if (inputs_.empty() || !outputDir_) {
        return std::nullopt;
    }
    // Paths are bytes: shown as the screens show every path.
    return "ffmpeg " +
           pathText(DITKit::joined(
               DITKit::Transcoder::arguments(makeRequest(inputs_.front(), *outputDir_)), " "));
}

QString TranscodeViewModel::startTitle() const {
    const auto count = inputs_.size();
    return "Transcode " + QString::number(count) + (count == 1 ? " clip" : " clips");
}

QString TranscodeViewModel::runningClipLine() const {
    // The sign is tested before the cast: -1 as a `std::size_t` would be a huge index. Outside the
    // list the line keeps its numbers but has no name.
    const auto valid =
        currentIndex_ >= 0 && static_cast<std::size_t>(currentIndex_) < inputs_.size();
    const auto name =
        valid ? pathText(inputs_[static_cast<std::size_t>(currentIndex_)].filename()) : QString();
    // The index counts from 0 and the line from 1: index 2 among five clips reads "Clip 3 of 5: "
    // and the file name.
    return "Clip " + QString::number(currentIndex_ + 1) + " of " + QString::number(inputs_.size()) +
           ": " + name;
}

int TranscodeViewModel::percentComplete() const {
    const double fraction = progress_ ? std::clamp(progress_->fractionComplete, 0.0, 1.0) : 0.0;
    // NaN (a time ffmpeg wrote as "nan") clamps to itself; show nothing done.
    return std::isnan(fraction) ? 0 : static_cast<int>(fraction * 100);
}

std::optional<QString> TranscodeViewModel::speedBadge() const {
    if (!progress_ || !progress_->speed) {
        return std::nullopt;
    }
    // "0x" (or "0.00x") is no speed yet.
    const auto& speed = *progress_->speed;
    // "1.5x" is read as 1.5; without an "x", `find` gives `npos` and the whole text is read. Text
    // that yields no number is not taken for zero and is shown as it came.
    const auto figure = DITKit::parseDouble(std::string_view(speed).substr(0, speed.find('x')));
    if (figure && *figure <= 0) {
        return std::nullopt;
    }
    return QString::fromStdString(speed);
}

std::optional<QString> TranscodeViewModel::fpsBadge() const {
    // ffmpeg starts with "fps=0.00": a rate shown as "0 fps" is none yet.
    if (!progress_ || !progress_->fps || !(*progress_->fps >= 0.5)) {
        return std::nullopt;
    }
    return QString::fromStdString(DITKit::formatFixed(*progress_->fps, 0)) + " fps";
}

QString TranscodeViewModel::doneBadge() const {
    return QString::number(completed_.size()) + " done";
}

QString TranscodeViewModel::finishedTitle() const {
    // Cancellation is asked first, so a cancelled batch that also had failures is titled as
    // cancelled.
    if (cancelled_) {
        return "Transcode Cancelled";
    }
    return failures_.empty() ? "Transcode Complete" : "Completed with Errors";
}

QString TranscodeViewModel::summaryBadge() const {
    // "clips" whatever the count.
    return QString::number(completed_.size()) + " of " + QString::number(inputs_.size()) +
           " clips \u2192 " + QString::fromStdString(preset_.name);
}

// Groups the presets by editor, in the order in which the editors first appear, even where one
// editor's presets are not adjacent: editors A, B, A give A with two presets, then B with one.
std::vector<TranscodeViewModel::PresetGroup> TranscodeViewModel::presetGroups() {
    std::vector<PresetGroup> groups;
    for (const auto& preset : DITKit::TranscodePreset::all()) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const PresetGroup& each) {
            return each.editor == preset.editor;
        });
        if (group == groups.end()) {
            // Inserting may move the vector's storage; `insert` returns an iterator that is valid
            // afterwards, which the `push_back` below needs.
            group = groups.insert(groups.end(), PresetGroup{preset.editor, {}});
        }
        group->presets.push_back(preset);
    }
    return groups;
}

std::vector<TranscodeViewModel::PresetMenuGroup> TranscodeViewModel::presetMenu() {
    // A preset's number is its place in the engine's list.
    const auto& all = DITKit::TranscodePreset::all();
    std::vector<PresetMenuGroup> menu;
    for (const auto& group : presetGroups()) {
        PresetMenuGroup shown{QString::fromStdString(group.editor), {}};
        for (const auto& preset : group.presets) {
            // Grouping changes the order, so the number is looked up and not counted along: for
            // editors A, B, A the first group carries 0 and 2, the second 1. `choosePreset` takes
            // these numbers back.
            const auto place = std::find(all.begin(), all.end(), preset) - all.begin();
            shown.entries.push_back(
                {QString::fromStdString(preset.name), static_cast<std::size_t>(place)});
        }
        menu.push_back(std::move(shown));
    }
    return menu;
}

std::size_t TranscodeViewModel::presetChoice() const {
    const auto& all = DITKit::TranscodePreset::all();
    // A preset that is not in the engine's list gives the list's size, one past the last valid
    // number, which `choosePreset` ignores.
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), preset_) - all.begin());
}

QString TranscodeViewModel::presetName() const {
    return QString::fromStdString(preset_.name);
}

void TranscodeViewModel::reset() {
    // The batch ends only with its last event.
    if (stage_ == Stage::running) {
        return;
    }
    // What belongs to the last batch is cleared; the clips, the output folder, the preset, the LUT
    // and the scale stay for the next one.
    stage_ = Stage::setup;
    progress_.reset();
    completed_.clear();
    failures_.clear();
    cancelled_ = false;
    currentIndex_ = 0;
    reportStatus_.reset();
    // Makes the token of a report still being saved out of date, so that its status does not
    // appear on the cleared page.
    batchRun_.begin();
    emit changed();
}

void TranscodeViewModel::addInputs() {
    bool added = false;
    for (auto& clip : context_.platform.chooseFiles("Add clips to transcode")) {
        // Paths are compared as written, not by the file they lead to: "/a/b.mov" and "/a/./b.mov"
        // count as two clips. The list grows inside the loop, so a repeat within one selection is
        // caught as well.
        if (std::find(inputs_.begin(), inputs_.end(), clip) == inputs_.end()) {
            inputs_.push_back(std::move(clip));
            added = true;
        }
    }
    if (added) {
        emit changed();
    }
}

void TranscodeViewModel::removeInput(const std::filesystem::path& clip) {
    if (std::erase(inputs_, clip) > 0) {
        emit changed();
    }
}

void TranscodeViewModel::chooseOutput() {
    if (auto folder = context_.platform.chooseFolder("Choose output folder")) {
        outputDir_ = std::move(folder);
        emit changed();
    }
}

void TranscodeViewModel::chooseLUT() {
    if (auto file = context_.platform.chooseFile("Choose a .cube LUT")) {
        lutURL_ = std::move(file);
        // Choosing a file also turns the LUT on; a dismissed dialog changes neither the file nor
        // the switch.
        applyLUT_ = true;
        emit changed();
    }
}

void TranscodeViewModel::setPreset(const DITKit::TranscodePreset& preset) {
    // This and the setters below emit only on a real change, so a control that sets its value
    // again while redrawing on `changed` starts no loop.
    if (!(preset == preset_)) {
        preset_ = preset;
        emit changed();
    }
}

void TranscodeViewModel::choosePreset(std::size_t choice) {
    const auto& all = DITKit::TranscodePreset::all();
    if (choice < all.size()) {
        setPreset(all[choice]);
    }
}

void TranscodeViewModel::setApplyLUT(bool apply) {
    if (apply != applyLUT_) {
        applyLUT_ = apply;
        emit changed();
    }
}

void TranscodeViewModel::setScaleLongEdge(std::optional<int> pixels) {
    if (pixels != scaleLongEdge_) {
        scaleLongEdge_ = pixels;
        emit changed();
    }
}

void TranscodeViewModel::start() {
    if (!canStart()) {
        return;
    }
    const auto out = *outputDir_;
    // The flag object lives on from batch to batch, so a cancellation of the last one has to be
    // cleared before the new work polls it.
    cancelFlag_->reset();
    completed_.clear();
    failures_.clear();
    currentIndex_ = 0;
    progress_.reset();
    stage_ = Stage::running;
    // From here a report status of an earlier batch no longer passes `isCurrent`.
    batchRun_.begin();
    emit changed();

    // Built now: later changes of the settings do not reach the running batch.
    std::vector<DITKit::TranscodeRequest> requests;
    for (const auto& input : inputs_) {
        requests.push_back(makeRequest(input, out));
    }
    context_.tasks.stream<TranscodeEvent>(
        this,
        [requests = std::move(requests), flag = cancelFlag_,
         makeTranscoder = engine_.makeTranscoder](const EventSender<TranscodeEvent>& sender) {
            // The transcoder is made inside the task and polls the same flag that the loop asks
            // before each clip, so `cancel` can reach a clip that is under way.
            const auto transcode = makeTranscoder([flag] { return flag->isCancelled(); });
            runTranscodeBatch(requests, *flag, transcode,
                              [&sender](TranscodeEvent event) { sender.send(std::move(event)); });
        },
        [this](TranscodeEvent event) { receive(event); }, {TaskKind::ordinary, cancelFlag_});
}

void TranscodeViewModel::receive(const TranscodeEvent& event) {
    std::visit(DITKit::Overloaded{
                   [this](const TranscodeFileProgress& update) {
                       // `currentIndex_` moves only with progress events: a clip that fails before
                       // its first one leaves the line and the percentage at the clip before.
                       currentIndex_ = update.fileIndex;
                       progress_ = update.progress;
                   },
                   [this](const TranscodeFileFinished& finished) {
                       completed_.push_back(finished.output);
                       // ffmpeg's last block stops short of the end (a 23.976 clip at
                       // 99 %): the clip shown, once finished, is done whole.
                       if (progress_ && currentIndex_ == finished.fileIndex) {
                           progress_->fractionComplete = 1;
                       }
                   },
                   [this](const TranscodeFileFailed& failed) {
                       const auto index = static_cast<std::size_t>(failed.fileIndex);
                       // An index outside the list gives "?" as the name, so the failure is still
                       // listed with its message.
                       const auto name = failed.fileIndex >= 0 && index < inputs_.size()
                                             ? pathText(inputs_[index].filename())
                                             : QString("?");
                       failures_.push_back({name, QString::fromStdString(failed.message)});
                   },
                   [this](const TranscodeAllDone&) {
                       // Copied from the flag at the end, so a `cancel` after this event does not
                       // turn a finished batch into a cancelled one.
                       cancelled_ = cancelFlag_->isCancelled();
                       stage_ = Stage::finished;
                   },
               },
               event);
    emit changed();
}

// Only raises the flag. The stage stays at running until the batch has sent TranscodeAllDone, and
// `reset` does nothing before that.
void TranscodeViewModel::cancel() {
    cancelFlag_->cancel();
}

void TranscodeViewModel::saveReport() {
    const auto folder = context_.platform.chooseFolder("Save Transcode Report to…");
    if (!folder) {
        return;
    }
    // The look is named only when it was applied.
    std::optional<std::string> lut;
    if (applyLUT_ && lutURL_) {
        lut = lutURL_->filename().string();
    }
    std::vector<DITKit::Report::TranscodeFailure> failures;
    for (const auto& failure : failures_) {
        failures.push_back({failure.name.toStdString(), failure.message.toStdString()});
    }
    // Put together here from the members before the task starts, so the background work holds a
    // finished report and reads nothing that a later batch may change.
    auto report =
        DITKit::Report::transcode(preset_, lut, scaleLongEdge_, completed_, failures, std::nullopt);
    reportStatus_.reset();
    emit changed();

    saveReportInBackground(
        context_, this, [report = std::move(report)] { return report; }, *folder,
        [this, run = batchRun_.token()](const StatusLine& status) {
            // The status is dropped when `start` or `reset` has begun another run since: it would
            // otherwise stand beside a batch that the report does not describe.
            if (batchRun_.isCurrent(run)) {
                reportStatus_ = status;
                emit changed();
            }
        },
        engine_.writeReport);
}

} // namespace brenlo_app
