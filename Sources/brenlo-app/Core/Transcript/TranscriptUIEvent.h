#pragma once

#include "DITKit/TranscriptPipeline/Transcript.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <variant>

namespace brenlo_app {

/// The running pipeline's latest phase, as its text ("probing" … "done"),
/// and the speaker it works on.
struct TranscriptProgressEvent {
    QString phase;
    std::optional<QString> speaker;
};

/// A run that returned: the transcript and the document it wrote.
struct TranscriptFinished {
    DITKit::Transcript transcript;
    std::filesystem::path document;
};

/// A run that threw: the error's description text.
struct TranscriptFailure {
    QString message;
};

/// What the transcription's background task sends its view model; exactly
/// one finished or failure comes last.
using TranscriptUIEvent =
    std::variant<TranscriptProgressEvent, TranscriptFinished, TranscriptFailure>;

} // namespace brenlo_app
