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
    /// "Input not found: <path>"
    static TranscribeError inputNotFound(const std::filesystem::path& path);
    /// "Audio extraction failed: <detail>"
    static TranscribeError extractionFailed(const std::string& detail);
    /// "whisper-cli failed (<status>):" and the tail of its log on the next line.
    static TranscribeError whisperFailed(std::int32_t status, const std::string& tail);
    /// "whisper-cli was ended by signal 9 (Killed)", and the tail of its log
    /// on the next line when it wrote one.
    static TranscribeError whisperEndedBySignal(int signal, const std::string& tail);
    /// "Could not parse Whisper output: <detail>"
    static TranscribeError parseFailed(const std::string& detail);
    static TranscribeError whisperNotFound();
    /// Names the models folder that the locator searches.
    static TranscribeError modelNotFound();
    /// Also raised wherever ffprobe is missing.
    static TranscribeError ffmpegNotFound();
    static TranscribeError noSpeakers();
    static TranscribeError cancelled();
    /// "Could not write the transcript: <detail>" (the packing of the document failed).
    static TranscribeError documentNotWritten(const std::string& detail);
    /// "No speech was found in <clip name>. No document was written.": an
    /// empty transcript is no result.
    static TranscribeError noSpeechFound(const std::string& clipName);

private:
    using TypedError::TypedError;
};

} // namespace DITKit
