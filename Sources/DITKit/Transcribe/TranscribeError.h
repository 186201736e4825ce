#pragma once

#include "DITKit/Support/TypedError.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace DITKit {

enum class TranscribeErrorCase {
    inputNotFound,
    extractionFailed,
    whisperFailed,
    parseFailed,
    whisperNotFound,
    modelNotFound,
    ffmpegNotFound,
    noSpeakers,
    cancelled,
    documentNotWritten,
    noSpeechFound,
    whisperEndedBySignal
};

/// The transcription's errors. Each case carries its user-facing text as what().
class TranscribeError : public TypedError<TranscribeErrorCase> {
public:
    static TranscribeError inputNotFound(const std::filesystem::path& path);
    static TranscribeError extractionFailed(const std::string& detail);
    static TranscribeError whisperFailed(std::int32_t status, const std::string& tail);
    /// A signal ended whisper-cli: a signal is no exit status.
    static TranscribeError whisperEndedBySignal(int signal, const std::string& tail);
    static TranscribeError parseFailed(const std::string& detail);
    static TranscribeError whisperNotFound();
    /// Names the models folder that the locator searches.
    static TranscribeError modelNotFound();
    /// Also raised wherever ffprobe is missing.
    static TranscribeError ffmpegNotFound();
    static TranscribeError noSpeakers();
    static TranscribeError cancelled();
    /// The packing of the document failed.
    static TranscribeError documentNotWritten(const std::string& detail);
    /// An empty transcript is no result.
    static TranscribeError noSpeechFound(const std::string& clipName);

private:
    using TypedError::TypedError;
};

} // namespace DITKit
