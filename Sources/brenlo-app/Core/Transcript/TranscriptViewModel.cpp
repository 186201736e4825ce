/*
 * Drives the transcription mode from choosing a clip to re-saving the corrected document. User
 * actions change members and emit `changed`; slow work goes to the context's tasks as lambdas that
 * capture copies or shared pointers, and a second lambda takes the result back into the members.
 * Because results can arrive late, probes and re-saves carry a run token that is compared before
 * they are applied. The engine is a set of replaceable functions, so the flow does not depend on
 * the real tools. A run goes from setup to running to finished, and only reset leads from finished
 * back to setup without a new clip.
 */
#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"

#include "DITKit/Diarize/DiarizationModels.h"
#include "DITKit/Support/Overloaded.h"
#include "DITKit/Tools/FFmpegLocator.h"
#include "DITKit/Transcribe/WhisperLocator.h"
#include "DITKit/TranscriptPipeline/DocxTranscriptWriter.h"
#include "DITKit/TranscriptPipeline/TranscriptBuilder.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Core/Transcript/ModelDownload.h"
#include "brenlo-app/Core/Transcript/TranscriptTexts.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace brenlo_app {
namespace {

/// The end of one re-save, handed back in the order the saves were asked for.
struct RewriteOutcome {
    // Stays false when the write threw; the transcript comes back either way.
    bool written = false;
    DITKit::Transcript transcript;
    CurrentRun::Token shownTranscript;
};

} // namespace

/// The re-saves waiting for their write. One task at a time writes them, in
/// order; it holds this queue rather than the view model, so a save asked
/// for is written even when the mode is left before its turn.
struct TranscriptViewModel::Rewrites {
    // A snapshot taken when the save is asked for, so later edits or a reset cannot change what
    // gets written.
    struct Save {
        DITKit::Transcript transcript;
        std::filesystem::path document;
        CurrentRun::Token shownTranscript;
    };

    /// Queues a save; true when no task is writing, so the caller starts one.
    bool push(Save save) {
        std::lock_guard guard(mutex);
        waiting.push_back(std::move(save));
        // Sets the flag and reads its old value in one step under the lock: the first push returns
        // true, and pushes made while a task is writing return false.
        return !std::exchange(writing, true);
    }

    /// The next save to write; absent once there is none, and then the
    /// writing task is over.
    std::optional<Save> next() {
        std::lock_guard guard(mutex);
        if (waiting.empty()) {
            // Cleared under the same lock that found the queue empty. A push therefore either
            // lands before this check and is picked up by the running task, or lands after it and
            // is told to start a new one; no save is left waiting without a writer.
            writing = false;
            return std::nullopt;
        }
        auto save = std::move(waiting.front());
        waiting.pop_front();
        return save;
    }

    // Guards both the queue and the flag, which are touched by the view model and by the writing
    // task.
    std::mutex mutex;
    std::deque<Save> waiting;
    bool writing = false;
};

TranscriptViewModel::Readiness TranscriptViewModel::Readiness::ofThisMachine() {
    // Filled by position, so the order must follow the fields of Readiness: whisper, ffmpeg,
    // diarization.
    return {DITKit::WhisperLocator().isAvailable(), DITKit::FFmpegLocator().isAvailable(),
            DITKit::DiarizationModels::isAvailable()};
}

DITKit::AudioExtractor::ClipInfo
TranscriptViewModel::Engine::probeClip(const std::filesystem::path& clip) {
    return DITKit::AudioExtractor().probe(clip);
}

TranscriptFinished TranscriptViewModel::Engine::runPipeline(
    const DITKit::TranscribeRequest& request, std::function<bool()> isCancelled,
    const std::function<void(const DITKit::TranscribeProgress&)>& progress) {
    auto result = DITKit::TranscriptBuilder(std::move(isCancelled)).run(request, progress);
    return {std::move(result.transcript), std::move(result.document)};
}

void TranscriptViewModel::Engine::writeDocx(const DITKit::Transcript& transcript,
                                            const std::filesystem::path& document) {
    DITKit::DocxTranscriptWriter().write(transcript, document);
}

ModelDownload::Outcome
TranscriptViewModel::Engine::fetchModel(const QUrl& address,
                                        const std::filesystem::path& destination,
                                        const std::function<bool()>& isCancelled) {
    return ModelDownload::fetch(address, destination, isCancelled);
}

TranscriptViewModel::TranscriptViewModel(AppContext context, QObject* parent)
    : TranscriptViewModel(context, Engine{}, parent) {}

// The readiness check runs through `engine_`, which is initialized first because it is declared
// first in the class. Swapping the two declarations would call a function that is not yet
// constructed.
TranscriptViewModel::TranscriptViewModel(AppContext context, Engine engine, QObject* parent)
    : QObject(parent), context_(context), engine_(std::move(engine)),
      readiness_(engine_.readiness()), rewrites_(std::make_shared<Rewrites>()) {}

QString TranscriptViewModel::readyBadge() const {
    return transcript_ ? TranscriptText::readyBadge(*transcript_) : QString();
}

std::optional<QString> TranscriptViewModel::slateLine() const {
    // A slate that was found but has no filled field counts as no slate, so the page shows no
    // empty line.
    if (!transcript_ || !transcript_->slate || transcript_->slate->fieldCount() < 1) {
        return std::nullopt;
    }
    return TranscriptText::slateLine(*transcript_->slate);
}

std::vector<TranscriptViewModel::AppearanceRow> TranscriptViewModel::appearanceRows() const {
    std::vector<AppearanceRow> rows;
    if (!transcript_) {
        return rows;
    }
    // The map holds its keys in ascending order.
    for (const auto& [speaker, hint] : transcript_->appearances) {
        rows.push_back({QString::fromStdString(speaker), QString::fromStdString(hint.note()),
                        QString::fromStdString(hint.atTimecode)});
    }
    return rows;
}

// Looks up by the label the run gave, not by the typed name, so a renamed speaker still finds its
// note.
std::optional<QString> TranscriptViewModel::appearanceNote(const QString& original) const {
    const auto& hints = corrections_.appearancesByBucket;
    const auto hint = hints.find(original.toStdString());
    if (hint == hints.end()) {
        return std::nullopt;
    }
    return QString::fromStdString(hint->second.note());
}

QString TranscriptViewModel::lineTimecode(double startSeconds) const {
    return transcript_ ? TranscriptText::lineTimecode(*transcript_, startSeconds) : QString();
}

bool TranscriptViewModel::holdsWork() const {
    // A download that failed while the mode was left still says why on return.
    return stage_ != Stage::setup || models_.downloadStatus() || BackgroundTasks::hasWorkFor(*this);
}

// Readiness is fixed at construction, so tools installed later do not change this answer for the
// same view model. While a clip is being probed the stage is not setup, which keeps a start from
// using the previous clip's channels.
bool TranscriptViewModel::canStart() const {
    if (!input_ || !outputDir_ || stage_ != Stage::setup || !available()) {
        return false;
    }
    switch (speakerMode_) {
    case SpeakerMode::diarize:
        return readiness_.diarization;
    case SpeakerMode::iso:
        return std::any_of(speakers_.begin(), speakers_.end(),
                           [](const SpeakerRow& row) { return row.enabled; });
    case SpeakerMode::files:
        return !fileTracks_.empty();
    }
    return false;
}

// Checks only the clip and the folder; whether the tools and speakers allow a run is for canStart
// to decide, and start asks both. Only the chosen mode's speaker source goes into the request,
// although rows set up for the other modes are kept.
std::optional<DITKit::TranscribeRequest> TranscriptViewModel::startRequest() const {
    if (!input_ || !outputDir_) {
        return std::nullopt;
    }
    DITKit::TranscribeRequest request;
    request.input = *input_;
    request.outputDirectory = *outputDir_;
    request.readSlate = readSlate_;
    request.appearanceHints = appearanceHints_;
    request.modelOverride = models_.selected();
    switch (speakerMode_) {
    case SpeakerMode::diarize:
        // A count of 0 becomes an absent number, which leaves the decision to the engine; 3 is
        // passed on as 3.
        request.diarize = DITKit::DiarizationOptions{
            numSpeakers_ >= 1 ? std::optional(numSpeakers_) : std::nullopt, separationThreshold};
        break;
    case SpeakerMode::iso:
        for (const auto& row : speakers_) {
            // The channel number travels with the row, so skipping one does not shift the others:
            // with channels 0, 1 and 2 and the middle row off, the request holds channels 0 and 2.
            if (row.enabled) {
                // The name as typed: the engine writes what the user wrote.
                request.speakers.push_back({row.name.toStdString(), row.channel, std::nullopt});
            }
        }
        break;
    case SpeakerMode::files:
        for (const auto& track : fileTracks_) {
            request.speakers.push_back({track.name.toStdString(), std::nullopt, track.url});
        }
        break;
    }
    return request;
}

// Leaves `pendingRewrites_` alone on purpose of the count: saves already queued are still written,
// and each one lowers it when its outcome arrives.
void TranscriptViewModel::reset() {
    stage_ = Stage::setup;
    transcript_.reset();
    docxURL_.reset();
    errorMessage_.reset();
    corrections_ = {};
    renameStatus_.reset();
    // Makes the tokens held by queued saves outdated, so their outcomes cannot bring the cleared
    // transcript back.
    shownTranscript_.begin();
    emit linesReplaced();
    emit changed();
}

// Dismissing the dialog changes nothing. Otherwise the clip is taken at once, while the channel
// rows and timecode of the previous clip stay until the probe answers.
void TranscriptViewModel::chooseInput() {
    const auto clip = context_.platform.chooseFile("Choose a clip to transcribe");
    if (!clip) {
        return;
    }
    input_ = *clip;
    stage_ = Stage::probing;
    const auto run = probeRun_.begin();
    emit changed();

    context_.tasks.run(
        this,
        [clip = *clip, probe = engine_.probe]() -> std::optional<DITKit::AudioExtractor::ClipInfo> {
            try {
                return probe(clip);
            } catch (const std::exception&) {
                // A failed probe is not reported as an error: it arrives as an absent result,
                // which leaves no channels, no rows and no timecode, and the stage still returns
                // to setup.
                return std::nullopt;
            }
        },
        [this, run](const std::optional<DITKit::AudioExtractor::ClipInfo>& info) {
            // A slow probe of an earlier clip must not describe the one chosen since.
            if (!probeRun_.isCurrent(run)) {
                return;
            }
            channelCount_ = info ? info->totalAudioChannels() : 0;
            detectedTC_.reset();
            if (info && info->startTimecode) {
                detectedTC_ = QString::fromStdString(info->startTimecode->formatted());
            }
            speakers_.clear();
            // Channels count from 0 but names from 1, so a two-channel clip gives "Speaker 1" on
            // channel 0 and "Speaker 2" on channel 1. The rows are made anew for each probe,
            // dropping names typed for the earlier clip.
            for (std::int64_t channel = 0; channel < channelCount_; ++channel) {
                speakers_.push_back({QUuid::createUuid(), "Speaker " + QString::number(channel + 1),
                                     channel, true});
            }
            stage_ = Stage::setup;
            emit changed();
        });
}

void TranscriptViewModel::addFiles() {
    const auto files =
        context_.platform.chooseFiles("Add one audio file per speaker (e.g. ISO WAVs)");
    bool added = false;
    for (const auto& file : files) {
        // Compares with the list as it grows, so a path already added is skipped whether it came
        // from an earlier dialog or from this one. A cancelled dialog that yields no files emits
        // nothing.
        if (std::any_of(fileTracks_.begin(), fileTracks_.end(),
                        [&](const FileTrack& track) { return track.url == file; })) {
            continue;
        }
        fileTracks_.push_back({QUuid::createUuid(), pathText(file.stem()), file});
        added = true;
    }
    if (added) {
        emit changed();
    }
}

void TranscriptViewModel::removeFileTrack(const QUuid& id) {
    if (std::erase_if(fileTracks_, [&](const FileTrack& track) { return track.id == id; }) > 0) {
        emit changed();
    }
}

void TranscriptViewModel::chooseOutput() {
    if (const auto folder = context_.platform.chooseFolder("Choose output folder")) {
        outputDir_ = *folder;
        emit changed();
    }
}

// Like the setters below, emits only on a real change, so a control that writes its shown value
// back during a redraw does not set off another one.
void TranscriptViewModel::setSpeakerMode(SpeakerMode mode) {
    if (mode != speakerMode_) {
        speakerMode_ = mode;
        emit changed();
    }
}

void TranscriptViewModel::setNumSpeakers(std::int64_t count) {
    if (count != numSpeakers_) {
        numSpeakers_ = count;
        emit changed();
    }
}

// Finds a row by its id and returns null when it is gone, which the callers treat as nothing to
// do. The pointer refers into the vector, so it must not be kept once rows are added or removed.
template <typename Row>
Row* TranscriptViewModel::row(std::vector<Row>& rows, const QUuid& id) {
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const Row& each) { return each.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

void TranscriptViewModel::setSpeakerEnabled(const QUuid& id, bool enabled) {
    if (auto* speaker = row(speakers_, id); speaker && speaker->enabled != enabled) {
        speaker->enabled = enabled;
        emit changed();
    }
}

void TranscriptViewModel::setSpeakerName(const QUuid& id, const QString& name) {
    if (auto* speaker = row(speakers_, id); speaker && speaker->name != name) {
        speaker->name = name;
        emit changed();
    }
}

void TranscriptViewModel::setFileTrackName(const QUuid& id, const QString& name) {
    if (auto* track = row(fileTracks_, id); track && track->name != name) {
        track->name = name;
        emit changed();
    }
}

void TranscriptViewModel::setReadSlate(bool on) {
    if (on != readSlate_) {
        readSlate_ = on;
        emit changed();
    }
}

void TranscriptViewModel::setAppearanceHints(bool on) {
    if (on != appearanceHints_) {
        appearanceHints_ = on;
        emit changed();
    }
}

void TranscriptViewModel::setSelectedModel(const std::filesystem::path& model) {
    if (models_.select(model)) {
        emit changed();
    }
}

// Ignored unless canStart agrees, so a second call during a run does nothing. The request is
// copied into the task, and choices changed afterwards do not reach that run.
void TranscriptViewModel::start() {
    const auto request = startRequest();
    if (!canStart() || !request) {
        return;
    }
    // The same flag object serves every run, so an earlier cancel has to be cleared before the
    // task starts, or the new run would stop at once.
    cancelFlag_->reset();
    transcript_.reset();
    docxURL_.reset();
    errorMessage_.reset();
    stage_ = Stage::running;
    emit changed();

    context_.tasks.stream<TranscriptUIEvent>(
        this,
        [request = *request, flag = cancelFlag_,
         transcribe = engine_.transcribe](const EventSender<TranscriptUIEvent>& send) {
            try {
                // The returned transcript is sent as the last event, after the progress events the
                // pipeline reported while running. The progress lambda holds `send` by reference,
                // so it must not be called after `transcribe` has returned.
                send.send(transcribe(
                    request, [flag] { return flag->isCancelled(); },
                    [&send](const DITKit::TranscribeProgress& progress) {
                        const auto phase = DITKit::rawValue(progress.phase);
                        send.send(TranscriptProgressEvent{
                            QString::fromUtf8(phase.data(), static_cast<qsizetype>(phase.size())),
                            progress.speaker
                                ? std::optional(QString::fromStdString(*progress.speaker))
                                : std::nullopt});
                    }));
            } catch (const std::exception& error) {
                // Any standard exception ends the run with its text, a cancelled run included;
                // this is what takes the screen off the running page.
                send.send(TranscriptFailure{QString::fromStdString(error.what())});
            }
        },
        [this](TranscriptUIEvent event) { receive(std::move(event)); },
        {TaskKind::ordinary, cancelFlag_});
}

// Progress events change only the phase and speaker; a finished or failed run also moves the
// stage. Signals go out after the visit, so listeners see the whole new state, not half of it.
void TranscriptViewModel::receive(TranscriptUIEvent event) {
    bool replaced = false;
    std::visit(DITKit::Overloaded{
                   [this](TranscriptProgressEvent& progress) {
                       progressPhase_ = std::move(progress.phase);
                       progressSpeaker_ = std::move(progress.speaker);
                   },
                   [&](TranscriptFinished& finished) {
                       // Must come before the move on the next line, which empties the event's
                       // transcript.
                       corrections_ = TranscriptCorrections::of(finished.transcript);
                       transcript_ = std::move(finished.transcript);
                       docxURL_ = std::move(finished.document);
                       shownTranscript_.begin();
                       stage_ = Stage::finished;
                       replaced = true;
                   },
                   [this](TranscriptFailure& failure) {
                       // No transcript is set here, and start cleared the old one, so the finished
                       // page has a message and no result.
                       errorMessage_ = std::move(failure.message);
                       stage_ = Stage::finished;
                   },
               },
               event);
    if (replaced) {
        emit linesReplaced();
    }
    emit changed();
}

// Only raises the flag; the stage stays at running until the pipeline notices and its last event
// arrives.
void TranscriptViewModel::cancel() {
    cancelFlag_->cancel();
}

void TranscriptViewModel::downloadModel(const QString& name) {
    const auto download = models_.beginDownload(name);
    if (!download) {
        return;
    }
    emit changed();

    // Quitting stops a download; leaving the mode does not.
    auto flag = std::make_shared<CancellationFlag>();
    context_.tasks.run(
        this,
        [download = *download, fetch = engine_.download, flag] {
            return download.run(fetch, [flag] { return flag->isCancelled(); });
        },
        [this](const SpeechModels::Downloaded& downloaded) {
            // Runs for a failed download too, since the outcome is passed on as a value and
            // `models_` decides what to show.
            models_.endDownload(downloaded);
            emit changed();
        },
        {TaskKind::ordinary, flag});
}

void TranscriptViewModel::revealModelsFolder() {
    SpeechModels::revealFolder(context_.platform);
}

// Changes the corrections only; the transcript and its document stay as they are until applyEdits.
void TranscriptViewModel::renameSpeaker(const QUuid& id, const QString& name) {
    if (corrections_.rename(id, name)) {
        emit changed();
    }
}

void TranscriptViewModel::reassign(const QUuid& lineID, const QString& bucket) {
    if (corrections_.reassign(lineID, bucket)) {
        emit changed();
    }
}

void TranscriptViewModel::applyEdits() {
    if (!transcript_ || !docxURL_) {
        return;
    }
    renameStatus_.reset();
    // Counted here and lowered once per outcome in startRewriting, so it covers saves that are
    // queued, being written or written but not yet taken in.
    ++pendingRewrites_;
    emit changed();
    // Only the push that finds no writer starts a task. Starting one for each save could let two
    // tasks write the same document at once or out of order.
    if (rewrites_->push(
            {corrections_.applied(*transcript_), *docxURL_, shownTranscript_.token()})) {
        startRewriting();
    }
}

void TranscriptViewModel::startRewriting() {
    context_.tasks.stream<RewriteOutcome>(
        this,
        [rewrites = rewrites_,
         write = engine_.writeDocument](const EventSender<RewriteOutcome>& send) {
            // Keeps going until the queue is empty, so saves asked for during a write are handled
            // by this same task.
            while (auto save = rewrites->next()) {
                bool written = true;
                try {
                    write(save->transcript, save->document);
                } catch (const std::exception&) {
                    // A failed write is recorded, not thrown on, so the saves behind it still get
                    // their turn.
                    written = false;
                }
                send.send({written, std::move(save->transcript), save->shownTranscript});
            }
        },
        [this](RewriteOutcome outcome) {
            // Lowered even for an outdated outcome, because applyEdits counted that save as well.
            --pendingRewrites_;
            // A save that ends after "New Transcript" or a newer run belongs to
            // a transcript no longer shown.
            if (shownTranscript_.isCurrent(outcome.shownTranscript)) {
                // Taken over even when the write failed: the edits stay visible and the status
                // line says the document was not rewritten.
                transcript_ = std::move(outcome.transcript);
                // Only the last outstanding save sets the status. With two saves pending, the
                // first outcome brings the count to 1 and shows no line; the second brings it to 0
                // and reports its own result.
                if (pendingRewrites_ == 0) {
                    renameStatus_ = outcome.written
                                        ? StatusLine{"Applied edits and re-saved the .docx.", true}
                                        : StatusLine{"Edits applied; .docx rewrite failed.", false};
                }
            }
            emit changed();
        });
}

// Does nothing until a run has finished with a document, as after a reset or a failed run.
void TranscriptViewModel::openDocx() {
    if (docxURL_) {
        context_.platform.open(*docxURL_);
    }
}

void TranscriptViewModel::revealDocx() {
    if (docxURL_) {
        context_.platform.reveal({*docxURL_});
    }
}

} // namespace brenlo_app
