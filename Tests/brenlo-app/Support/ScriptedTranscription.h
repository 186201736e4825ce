#pragma once

#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brenlo_app {

/// A transcription engine that plays a script, for the Transcript mode's
/// tests and pictures. A probe answers what it is given for its clip (a clip
/// without an answer cannot be probed) and can be held until released. The
/// running pipeline reports the progress records queued on it, one by one,
/// waiting for more until it is told how to end; it ends with
/// "Transcription cancelled." once cancelled. Document writes are recorded
/// in order; they can be held, and made to fail. Downloads never reach the
/// network: they fail, or wait while held until cancelled.
class ScriptedTranscription {
public:
    /// Every tool found.
    static constexpr TranscriptViewModel::Readiness allReady{true, true, true};

    ScriptedTranscription();
    /// Ends a run still waiting and lets every held step go.
    ~ScriptedTranscription();
    ScriptedTranscription(const ScriptedTranscription&) = delete;
    ScriptedTranscription& operator=(const ScriptedTranscription&) = delete;

    /// The view model's engine parts playing this script, with the tools `readiness` finds.
    TranscriptViewModel::Engine engine(TranscriptViewModel::Readiness readiness = allReady) const;

    void answerProbe(const std::filesystem::path& clip, DITKit::AudioExtractor::ClipInfo info);
    /// The probe of `clip` waits until `release` of it.
    void hold(const std::filesystem::path& clip);
    void release(const std::filesystem::path& clip);

    /// The running pipeline reports `progress` next.
    void report(const DITKit::TranscribeProgress& progress);
    /// The running pipeline returns after the records queued before.
    void finish(DITKit::Transcript transcript, std::filesystem::path document);
    /// The running pipeline throws an error with this text after the records queued before.
    void fail(std::string message);
    /// The requests of the runs so far.
    std::vector<DITKit::TranscribeRequest> requests() const;

    /// Writes wait until `releaseWrites`.
    void holdWrites();
    void releaseWrites();
    /// Every write from now on throws.
    void failWrites();
    struct Write {
        DITKit::Transcript transcript;
        std::filesystem::path document;
        bool failed = false;
    };
    /// The writes so far, in the order they ran.
    std::vector<Write> writes() const;

    /// Downloads wait until cancelled (and then fail).
    void holdDownloads();

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// The speech-model folder the locator searches (in the tests' own data
/// folder), empty from the start to the end of a test, and no model named
/// by BRENLO_WHISPER_MODEL.
class EmptyModelsFolder {
public:
    EmptyModelsFolder();
    ~EmptyModelsFolder();
    EmptyModelsFolder(const EmptyModelsFolder&) = delete;
    EmptyModelsFolder& operator=(const EmptyModelsFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return folder_ / name;
    }

private:
    TestSupport::ScopedEnvironmentVariable noModel_{"BRENLO_WHISPER_MODEL", std::nullopt};
    std::filesystem::path folder_;
};

} // namespace brenlo_app
