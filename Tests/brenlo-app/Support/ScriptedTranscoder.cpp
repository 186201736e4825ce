/*
 * Clips are played from one queue of steps that the whole object shares. makeTranscoder counts a
 * batch and returns the function that runs its clips; each call records its request, then takes
 * steps until one ends the clip, and the next clip goes on from the step after. report(),
 * finish(), finishWhen() and fail() fill the queue from the test's side. The shared_ptr keeps the
 * state alive for clips that outlast the object.
 */
#include "ScriptedTranscoder.h"

#include "DITKit/Transcode/TranscodeError.h"
#include "StepScript.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <variant>

namespace brenlo_app {

// `mutex` guards `started` and `batches`; `script` is used without it.
struct ScriptedTranscoder::State {
    // Without `output` the clip reports the request's planned output; without `released` it ends
    // at once.
    struct Finish {
        std::optional<std::filesystem::path> output;
        std::optional<std::shared_future<void>> released;
    };
    struct Failure {
        std::string message;
    };
    using Step = std::variant<DITKit::TranscodeProgress, Finish, Failure>;

    StepScript<Step> script;
    std::mutex mutex;
    std::vector<DITKit::TranscodeRequest> started;
    int batches = 0;
};

ScriptedTranscoder::ScriptedTranscoder() : state_(std::make_shared<State>()) {}

ScriptedTranscoder::~ScriptedTranscoder() {
    state_->script.end(State::Failure{"The script ended."});
}

TranscodeViewModel::Engine ScriptedTranscoder::engine(bool ffmpegAvailable) const {
    TranscodeViewModel::Engine parts;
    parts.isFFmpegAvailable = [ffmpegAvailable] {
        return ffmpegAvailable;
    };
    // Called once per batch, so `isCancelled` is kept by the returned function and serves all of
    // the batch's clips.
    parts.makeTranscoder = [state = state_](std::function<bool()> isCancelled) -> TranscodeClip {
        {
            std::lock_guard guard(state->mutex);
            ++state->batches;
        }
        return [state, isCancelled](const DITKit::TranscodeRequest& request,
                                    const DITKit::Transcoder::ProgressCallback& progress) {
            {
                // Recorded before any step is taken, so a waiting clip already shows in started().
                std::lock_guard guard(state->mutex);
                state->started.push_back(request);
            }
            for (;;) {
                auto step = state->script.next(isCancelled);
                // No step means cancelled, which is kept apart from a scripted failure.
                if (!step) {
                    throw DITKit::TranscodeError::cancelled();
                }
                if (const auto* record = std::get_if<DITKit::TranscodeProgress>(&*step)) {
                    progress(*record);
                } else if (const auto* finish = std::get_if<State::Finish>(&*step)) {
                    // Blocks on the future alone: neither a cancel nor the end of the script wakes
                    // it, so the test must make `released` ready.
                    if (finish->released) {
                        finish->released->wait();
                    }
                    // One reading serves as both start and end, so the clip takes no time.
                    const auto now = std::chrono::system_clock::now();
                    return DITKit::TranscodeResult{
                        request, finish->output.value_or(request.outputURL()), 1.0, now, now};
                } else {
                    throw std::runtime_error(std::get<State::Failure>(*step).message);
                }
            }
        };
    };
    return parts;
}

void ScriptedTranscoder::report(const DITKit::TranscodeProgress& progress) {
    state_->script.add(progress);
}

void ScriptedTranscoder::finish(std::optional<std::filesystem::path> output) {
    state_->script.add(State::Finish{std::move(output), std::nullopt});
}

void ScriptedTranscoder::finishWhen(std::shared_future<void> released) {
    // No output is given, so the clip reports its planned one.
    state_->script.add(State::Finish{std::nullopt, std::move(released)});
}

void ScriptedTranscoder::fail(std::string message) {
    state_->script.add(State::Failure{std::move(message)});
}

std::vector<DITKit::TranscodeRequest> ScriptedTranscoder::started() const {
    std::lock_guard guard(state_->mutex);
    return state_->started;
}

int ScriptedTranscoder::batches() const {
    std::lock_guard guard(state_->mutex);
    return state_->batches;
}

} // namespace brenlo_app
