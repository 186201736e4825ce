#pragma once

#include "brenlo-app/Core/Offload/OffloadViewModel.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenlo_app {

/// An offload engine that plays a script, for the screens' tests and
/// pictures: the running offload reports the progress records queued on it,
/// one by one, waiting for more until it is told how to end; it ends with
/// "Offload cancelled." once cancelled. The scan answers what it is given
/// (without an answer, it is the real scanner).
class ScriptedOffload {
public:
    ScriptedOffload();
    /// Ends a run still waiting, so that no task outlives the script for long.
    ~ScriptedOffload();
    ScriptedOffload(const ScriptedOffload&) = delete;
    ScriptedOffload& operator=(const ScriptedOffload&) = delete;

    /// The view model's engine parts playing this script, erasing with `formatter`.
    OffloadViewModel::Engine engine(DITKit::CardFormatter formatter = {}) const;

    /// Every scan returns `scan`, with the scanned folder as its root.
    void answerScans(DITKit::SourceScanner::ScanResult scan);
    /// The running offload reports `progress` next.
    void report(const DITKit::OffloadProgress& progress);
    /// The running offload returns `result` after the records queued before.
    void finish(DITKit::OffloadResult result);
    /// The running offload throws an error with this text after the records queued before.
    void fail(std::string message);

    /// The requests of the runs so far.
    std::vector<DITKit::OffloadRequest> requests() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// A result in which every file verified on every destination of the request,
/// each of which got its hash list.
DITKit::OffloadResult verifiedResult(const DITKit::OffloadRequest& request,
                                     const std::vector<DITKit::MediaFile>& files);

/// The copy of `relativePath` on the destination at `index` read back with
/// another digest, or (without one) could not be read back.
void spoilCopy(DITKit::OffloadResult& result, const std::string& relativePath, std::size_t index,
               std::optional<std::string> readBackHash);

} // namespace brenlo_app
