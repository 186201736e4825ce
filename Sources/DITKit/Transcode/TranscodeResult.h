#pragma once

#include "DITKit/Support/DateText.h"
#include "DITKit/Transcode/TranscodeRequest.h"

#include <filesystem>

namespace DITKit {

/// One finished transcode.
struct TranscodeResult {
    TranscodeRequest request;
    /// The file actually written: request.outputURL(), or its first free
    /// numbered variant when that name was taken.
    std::filesystem::path outputURL;
    /// The probed input duration; 0 when probing failed.
    double durationSeconds = 0;
    /// After the output folder was made.
    Timestamp startedAt;
    /// After ffmpeg ended successfully.
    Timestamp finishedAt;
};

} // namespace DITKit
