#pragma once

#include "brenlo-app/Core/Transcode/TranscodeViewModel.h"

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace brenlo_app {

/// A transcoder that plays a script, for the Transcode mode's tests and
/// pictures: each clip of the running batch reports the progress records
/// queued on it, one by one, waiting for more until it is told how to end;
/// it ends with "Transcode cancelled." once cancelled.
class ScriptedTranscoder {
public:
    ScriptedTranscoder();
    /// Ends every clip still waiting, so that no task outlives the script for long.
    ~ScriptedTranscoder();
    ScriptedTranscoder(const ScriptedTranscoder&) = delete;
    ScriptedTranscoder& operator=(const ScriptedTranscoder&) = delete;

    /// The view model's engine parts playing this script.
    TranscodeViewModel::Engine engine(bool ffmpegAvailable = true) const;

    /// The running clip reports `progress` next.
    void report(const DITKit::TranscodeProgress& progress);
    /// The running clip ends after the records queued before, having
    /// written `output` (its planned output when none is given).
    void finish(std::optional<std::filesystem::path> output = std::nullopt);
    /// The running clip ends as finish() does once `released` is ready, not
    /// heeding a cancel meanwhile (a clip that ends just as the user cancels).
    void finishWhen(std::shared_future<void> released);
    /// The running clip throws an error with this text after the records queued before.
    void fail(std::string message);

    /// The requests of the clips started so far, in order.
    std::vector<DITKit::TranscodeRequest> started() const;
    /// How many batches made their transcoder.
    int batches() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace brenlo_app
