#pragma once

#include "DITKit/Support/TypedError.h"

#include <filesystem>
#include <string>

namespace DITKit {

enum class TranscodeErrorCase {
    inputNotFound,
    lutNotFound,
    unsupportedLUT,
    probeFailed,
    ffmpegFailed,
    ffmpegNotFound,
    cancelled,
    ffmpegEndedBySignal
};

/// The failures of one transcode. Each case carries its user-facing text as what().
class TranscodeError : public TypedError<TranscodeErrorCase> {
public:
    /// "Input not found: <path>"
    static TranscodeError inputNotFound(const std::filesystem::path& input);
    /// "LUT not found: <path>"
    static TranscodeError lutNotFound(const std::filesystem::path& lut);
    /// "Unsupported LUT type: .<extension> (use .cube or .3dl)"
    static TranscodeError unsupportedLUT(const std::string& lowerCasedExtension);
    /// "ffprobe failed: <detail>"
    static TranscodeError probeFailed(const std::string& detail);
    /// "ffmpeg failed (<status>):\n<tail>": the tail starts on a line of its own.
    static TranscodeError ffmpegFailed(int status, const std::string& tail);
    /// "ffmpeg was ended by signal 9 (Killed)", and ":\n<tail>" when its log
    /// holds one: a signal is no exit status.
    static TranscodeError ffmpegEndedBySignal(int signal, const std::string& tail);
    /// Also a missing ffprobe, so the text names the tool the user installs.
    static TranscodeError ffmpegNotFound();
    /// "Transcode cancelled."
    static TranscodeError cancelled();

private:
    using TypedError::TypedError;
};

} // namespace DITKit
