#pragma once

#include "DITKit/Transcode/TranscodeProgress.h"

#include <filesystem>
#include <string>
#include <variant>

// What the transcode batch's background task sends its view model. The file
// index is the clip's 0-based position in the batch; TranscodeAllDone comes last.
namespace brenlo_app {

struct TranscodeFileProgress {
    int fileIndex = 0;
    DITKit::TranscodeProgress progress;
};

/// The clip was transcoded into `output`, the file the engine actually wrote.
struct TranscodeFileFinished {
    int fileIndex = 0;
    std::filesystem::path output;
};

/// The clip failed; `message` is the error's description.
struct TranscodeFileFailed {
    int fileIndex = 0;
    std::string message;
};

struct TranscodeAllDone {};

using TranscodeEvent = std::variant<TranscodeFileProgress, TranscodeFileFinished,
                                    TranscodeFileFailed, TranscodeAllDone>;

} // namespace brenlo_app
