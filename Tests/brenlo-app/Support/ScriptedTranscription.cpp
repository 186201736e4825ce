/*
 * Plays the transcription engine from a script, with gates that let a test stop probes, document
 * writes and downloads midway. Transcribe runs take queued steps until one ends them or they are
 * cancelled. The other functions read flags and answers from a shared state under its mutex, and a
 * release or the script's end wakes those that wait on a gate. EmptyModelsFolder separately clears
 * the folder of Whisper models before and after its lifetime.
 */
#include "ScriptedTranscription.h"

#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Transcribe/WhisperLocator.h"
#include "StepScript.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <variant>

namespace brenlo_app {

// The engine's functions share ownership of this state, so they can finish after the
// ScriptedTranscription is destroyed. One condition variable serves probes, writes and downloads;
// transcribe steps wait in the script instead.
struct ScriptedTranscription::State {
    struct Failure {
        std::string message;
    };
    using Step = std::variant<DITKit::TranscribeProgress, TranscriptFinished, Failure>;

    StepScript<Step> script;
    mutable std::mutex mutex;
    std::condition_variable released;
    std::map<std::filesystem::path, DITKit::AudioExtractor::ClipInfo> probes;
    std::set<std::filesystem::path> heldClips;
    bool writesHeld = false;
    bool writesFail = false;
    bool downloadsHeld = false;
    bool ended = false;
    std::vector<DITKit::TranscribeRequest> requests;
    std::vector<Write> writes;

    /// Waits while `held` says so, unless the script has ended.
    void waitWhile(std::unique_lock<std::mutex>& guard, const std::function<bool()>& held) {
        // The mutex is given up while waiting, so other calls can go on and a test can change the
        // flags. Once ended is set no gate holds, even if its flag was never cleared.
        released.wait(guard, [&] { return ended || !held(); });
    }
};

ScriptedTranscription::ScriptedTranscription() : state_(std::make_shared<State>()) {}

ScriptedTranscription::~ScriptedTranscription() {
    {
        // Setting the flag under the mutex keeps a waiter from missing it between its check and
        // its sleep. Gates and the script wait separately, so both have to be told to end.
        std::lock_guard guard(state_->mutex);
        state_->ended = true;
    }
    state_->released.notify_all();
    state_->script.end(State::Failure{"The script ended."});
}

TranscriptViewModel::Engine
ScriptedTranscription::engine(TranscriptViewModel::Readiness readiness) const {
    TranscriptViewModel::Engine parts;
    parts.readiness = [readiness] {
        return readiness;
    };
    parts.probe = [state = state_](const std::filesystem::path& clip) {
        std::unique_lock guard(state->mutex);
        // The hold applies to this clip alone; probes of other clips pass. The answer is looked up
        // after the wait, so one given during the hold still counts.
        state->waitWhile(guard, [&] { return state->heldClips.contains(clip); });
        const auto found = state->probes.find(clip);
        // A clip without an answer acts as an unreadable one, so a test must call answerProbe()
        // for each clip that should load.
        if (found == state->probes.end()) {
            throw std::runtime_error("ffprobe could not read the clip");
        }
        return found->second;
    };
    parts.transcribe =
        [state = state_](const DITKit::TranscribeRequest& request,
                         std::function<bool()> isCancelled,
                         const std::function<void(const DITKit::TranscribeProgress&)>& progress) {
            {
                std::lock_guard guard(state->mutex);
                state->requests.push_back(request);
            }
            for (;;) {
                auto step = state->script.next(isCancelled);
                if (!step) {
                    throw DITKit::TranscribeError::cancelled();
                }
                if (const auto* record = std::get_if<DITKit::TranscribeProgress>(&*step)) {
                    progress(*record);
                } else if (auto* finished = std::get_if<TranscriptFinished>(&*step)) {
                    // The step is this call's own copy, so the transcript can be moved out of it.
                    return std::move(*finished);
                } else {
                    throw std::runtime_error(std::get<State::Failure>(*step).message);
                }
            }
        };
    parts.writeDocument = [state = state_](const DITKit::Transcript& transcript,
                                           const std::filesystem::path& document) {
        std::unique_lock guard(state->mutex);
        state->waitWhile(guard, [&] { return state->writesHeld; });
        // Recorded after the wait and before the throw: a held write is not in writes() yet, and a
        // failing one is listed with its flag set. failWrites() called during a hold therefore
        // also fails the write being held.
        state->writes.push_back({transcript, document, state->writesFail});
        if (state->writesFail) {
            throw std::runtime_error("zip failed (15) writing docx");
        }
    };
    parts.download = [state = state_](const QUrl&, const std::filesystem::path&,
                                      const std::function<bool()>& isCancelled) {
        std::unique_lock guard(state->mutex);
        // A cancel does not notify the condition variable, so the wait wakes every 5 ms to ask
        // isCancelled again.
        while (state->downloadsHeld && !state->ended && !isCancelled()) {
            state->released.wait_for(guard, std::chrono::milliseconds(5));
        }
        // Held or not, the outcome carries this same text, and no network is touched.
        return ModelDownload::Outcome{"the host could not be reached"};
    };
    return parts;
}

void ScriptedTranscription::answerProbe(const std::filesystem::path& clip,
                                        DITKit::AudioExtractor::ClipInfo info) {
    std::lock_guard guard(state_->mutex);
    // A second answer for the same clip replaces the first.
    state_->probes[clip] = info;
}

void ScriptedTranscription::hold(const std::filesystem::path& clip) {
    std::lock_guard guard(state_->mutex);
    // Holds are a set and do not count up: after two holds of a clip, one release frees it.
    state_->heldClips.insert(clip);
}

void ScriptedTranscription::release(const std::filesystem::path& clip) {
    {
        std::lock_guard guard(state_->mutex);
        state_->heldClips.erase(clip);
    }
    // All waiters must wake, because they share the condition variable but wait on different
    // flags; waking just one might pick a write that is still held.
    state_->released.notify_all();
}

void ScriptedTranscription::report(const DITKit::TranscribeProgress& progress) {
    state_->script.add(progress);
}

void ScriptedTranscription::finish(DITKit::Transcript transcript, std::filesystem::path document) {
    state_->script.add(TranscriptFinished{std::move(transcript), std::move(document)});
}

void ScriptedTranscription::fail(std::string message) {
    state_->script.add(State::Failure{std::move(message)});
}

std::vector<DITKit::TranscribeRequest> ScriptedTranscription::requests() const {
    std::lock_guard guard(state_->mutex);
    return state_->requests;
}

void ScriptedTranscription::holdWrites() {
    // Affects writes that have yet to pass the gate; one already past it completes.
    std::lock_guard guard(state_->mutex);
    state_->writesHeld = true;
}

void ScriptedTranscription::releaseWrites() {
    {
        std::lock_guard guard(state_->mutex);
        state_->writesHeld = false;
    }
    state_->released.notify_all();
}

void ScriptedTranscription::failWrites() {
    std::lock_guard guard(state_->mutex);
    state_->writesFail = true;
}

void ScriptedTranscription::holdDownloads() {
    // A held download lasts until it is cancelled or the script ends.
    std::lock_guard guard(state_->mutex);
    state_->downloadsHeld = true;
}

std::vector<ScriptedTranscription::Write> ScriptedTranscription::writes() const {
    std::lock_guard guard(state_->mutex);
    return state_->writes;
}

// The path is kept so that the destructor removes the same folder. The folder itself goes, not
// just its contents, and a failure here throws.
EmptyModelsFolder::EmptyModelsFolder() : folder_(DITKit::WhisperLocator::modelsDirectory()) {
    std::filesystem::remove_all(folder_);
}

EmptyModelsFolder::~EmptyModelsFolder() {
    // The error_code overload is needed because an exception leaving a destructor would terminate
    // the test process.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace brenlo_app
