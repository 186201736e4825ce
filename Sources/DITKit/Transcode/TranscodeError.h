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
    static TranscodeError inputNotFound(const std::filesystem::path& input);
    static TranscodeError lutNotFound(const std::filesystem::path& lut);
    static TranscodeError unsupportedLUT(const std::string& lowerCasedExtension);
    static TranscodeError probeFailed(const std::string& detail);
    static TranscodeError ffmpegFailed(int status, const std::string& tail);
    /// A signal ended ffmpeg: a signal is no exit status.
    static TranscodeError ffmpegEndedBySignal(int signal, const std::string& tail);
    /// Also a missing ffprobe, so the text names the tool the user installs.
    static TranscodeError ffmpegNotFound();
    static TranscodeError cancelled();

private:
    using TypedError::TypedError;
};

} // namespace DITKit
