#pragma once

#include "DITKit/Transcode/Transcoder.h"
#include "brenlo-app/Core/CancellationFlag.h"
#include "brenlo-app/Core/Transcode/TranscodeEvent.h"

#include <functional>
#include <vector>

namespace brenlo_app {

/// Runs one clip on the calling thread, reporting through `progress`.
using TranscodeClip = std::function<DITKit::TranscodeResult(
    const DITKit::TranscodeRequest&, const DITKit::Transcoder::ProgressCallback& progress)>;

/// The batch loop of the Transcode mode, on the calling (background) thread:
/// the clips one after another, a failing clip reported and passed by, the
/// flag asked before each clip, and TranscodeAllDone sent last.
void runTranscodeBatch(const std::vector<DITKit::TranscodeRequest>& requests,
                       const CancellationFlag& flag, const TranscodeClip& transcode,
                       const std::function<void(TranscodeEvent)>& send);

} // namespace brenlo_app
