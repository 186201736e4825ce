/*
 * Turns each clip's progress, result or exception into an event that carries the clip's index, so
 * the receiver can match it to the list it started from.
 */
#include "brenlo-app/Core/Transcode/TranscodeBatch.h"

namespace brenlo_app {

void runTranscodeBatch(const std::vector<DITKit::TranscodeRequest>& requests,
                       const CancellationFlag& flag, const TranscodeClip& transcode,
                       const std::function<void(TranscodeEvent)>& send) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // A clip that never started is not reported at all.
        if (flag.isCancelled()) {
            break;
        }
        const auto index = static_cast<int>(i);
        try {
            const auto result =
                transcode(requests[i], [&](const DITKit::TranscodeProgress& progress) {
                    send(TranscodeFileProgress{index, progress});
                });
            send(TranscodeFileFinished{index, result.outputURL});
        } catch (const std::exception& error) {
            send(TranscodeFileFailed{index, error.what()});
        }
    }
    // Sent after a cancel and for an empty list too: the view model leaves its running stage only
    // on this event.
    send(TranscodeAllDone{});
}

} // namespace brenlo_app
