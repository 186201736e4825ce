/*
 * Plays an offload from steps that a test queues, and builds finished results for it to return.
 * report(), finish() and fail() add steps to a shared script; the offload function from engine()
 * takes them one at a time, passing progress on until a result, a failure or a cancel ends the
 * run. verifiedResult() makes a result with matching digests, and spoilCopy() then damages single
 * copies in it before it is queued.
 */
#include "ScriptedOffload.h"

#include "DITKit/HashList/MHLWriter.h"
#include "DITKit/Offload/OffloadError.h"
#include "StepScript.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <variant>

namespace brenlo_app {

// Held by shared_ptr in the engine's functions as well, so a run still unwinding keeps valid state
// after the ScriptedOffload is gone. The mutex guards requests and scan; the script is used
// without it.
struct ScriptedOffload::State {
    struct Failure {
        std::string message;
    };
    using Step = std::variant<DITKit::OffloadProgress, DITKit::OffloadResult, Failure>;

    StepScript<Step> script;
    std::mutex mutex;
    std::vector<DITKit::OffloadRequest> requests;
    std::optional<DITKit::SourceScanner::ScanResult> scan;
};

ScriptedOffload::ScriptedOffload() : state_(std::make_shared<State>()) {}

ScriptedOffload::~ScriptedOffload() {
    // The closing step is a failure, so a run that receives it throws rather than returning a
    // result.
    state_->script.end(State::Failure{"The script ended."});
}

OffloadViewModel::Engine ScriptedOffload::engine(DITKit::CardFormatter formatter) const {
    OffloadViewModel::Engine parts;
    parts.scan = [state = state_](const std::filesystem::path& folder) {
        // The answer is copied under the lock and used after it, so a real scan of the folder does
        // not block requests() or answerScans().
        std::optional<DITKit::SourceScanner::ScanResult> answer;
        {
            std::lock_guard guard(state->mutex);
            answer = state->scan;
        }
        if (!answer) {
            return OffloadViewModel::Engine::scanCard(folder);
        }
        answer->root = folder;
        return *answer;
    };
    parts.offload = [state = state_](const DITKit::OffloadRequest& request,
                                     std::function<bool()> isCancelled,
                                     const DITKit::OffloadEngine::ProgressCallback& progress) {
        {
            std::lock_guard guard(state->mutex);
            // Recorded before the first step is taken, so a test can read the request while the
            // run is still waiting and build its result from it.
            state->requests.push_back(request);
        }
        for (;;) {
            // No step means the run was cancelled, which must surface as the engine's own
            // cancelled error and not as a scripted failure.
            auto step = state->script.next(isCancelled);
            if (!step) {
                throw DITKit::OffloadError::cancelled();
            }
            if (const auto* record = std::get_if<DITKit::OffloadProgress>(&*step)) {
                progress(*record);
            } else if (const auto* result = std::get_if<DITKit::OffloadResult>(&*step)) {
                return *result;
            } else {
                throw std::runtime_error(std::get<State::Failure>(*step).message);
            }
        }
    };
    parts.formatter = std::move(formatter);
    return parts;
}

void ScriptedOffload::answerScans(DITKit::SourceScanner::ScanResult scan) {
    std::lock_guard guard(state_->mutex);
    state_->scan = std::move(scan);
}

void ScriptedOffload::report(const DITKit::OffloadProgress& progress) {
    state_->script.add(progress);
}

void ScriptedOffload::finish(DITKit::OffloadResult result) {
    state_->script.add(std::move(result));
}

void ScriptedOffload::fail(std::string message) {
    state_->script.add(State::Failure{std::move(message)});
}

std::vector<DITKit::OffloadRequest> ScriptedOffload::requests() const {
    std::lock_guard guard(state_->mutex);
    return state_->requests;
}

DITKit::OffloadResult verifiedResult(const DITKit::OffloadRequest& request,
                                     const std::vector<DITKit::MediaFile>& files) {
    DITKit::OffloadResult result;
    result.request = request;
    // One digest serves every file, as both the source's and the read-back's, so each copy matches
    // whatever the file holds.
    const auto digest = DITKit::Digest::fromHex("ef46db3751d8e999");
    for (const auto& file : files) {
        DITKit::FileVerification verification{file, digest, {}};
        // One entry per destination, in the request's order, which is what lets spoilCopy() pick a
        // copy by its destination index.
        for (std::size_t copy = 0; copy < request.destinations.size(); ++copy) {
            verification.destinations.push_back(
                DITKit::DestinationResult::readBackAs(digest, digest));
        }
        result.files.push_back(verification);
    }
    // For destination "/RAID" and reel "A001" the hash list path is "/RAID/A001/" plus the
    // writer's file name. The path is only composed; nothing is written here.
    for (const auto& destination : request.destinations) {
        result.destinationOutcomes.push_back(DITKit::DestinationOutcome{
            destination,
            destination / request.reelName / DITKit::MHLWriter::fileName(request.reelName),
            std::nullopt});
    }
    result.startedAt = std::chrono::system_clock::now();
    // Equal times give the run a duration of zero.
    result.finishedAt = result.startedAt;
    return result;
}

void spoilCopy(DITKit::OffloadResult& result, const std::string& relativePath, std::size_t index,
               std::optional<std::string> readBackHash) {
    for (auto& file : result.files) {
        if (file.file.relativePath == relativePath) {
            // An index past the last destination throws std::out_of_range, while a path that
            // matches no file leaves the result unchanged.
            auto& copy = file.destinations.at(index);
            copy.readBack =
                readBackHash ? std::optional(DITKit::Digest::fromHex(*readBackHash)) : std::nullopt;
            // Set whatever digest was given: even one equal to the source's counts as a mismatch.
            // Only a copy without a digest also gets an error text.
            copy.matches = false;
            if (!copy.readBack) {
                copy.error = "Failed reading " + file.file.filename() + ": could not open";
            }
        }
    }
}

} // namespace brenlo_app
