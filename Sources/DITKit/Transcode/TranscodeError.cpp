/*
 * Builds the errors of a transcode, pairing each case with the finished text shown to the user.
 * Callers pass only the varying detail, such as a path, an exit status or the tail of ffmpeg's
 * output, and the wording stays here.
 */
#include "DITKit/Transcode/TranscodeError.h"

#include "DITKit/Support/PathText.h"
#include "DITKit/Support/ProcessRunner.h"

namespace DITKit {

TranscodeError TranscodeError::inputNotFound(const std::filesystem::path& input) {
    return TranscodeError(Case::inputNotFound, "Input not found: " + plainPathText(input));
}

TranscodeError TranscodeError::lutNotFound(const std::filesystem::path& lut) {
    return TranscodeError(Case::lutNotFound, "LUT not found: " + plainPathText(lut));
}

// The extension comes without its dot, which the text adds: "txt" reads as ".txt".
TranscodeError TranscodeError::unsupportedLUT(const std::string& lowerCasedExtension) {
    return TranscodeError(Case::unsupportedLUT,
                          "Unsupported LUT type: ." + lowerCasedExtension + " (use .cube or .3dl)");
}

TranscodeError TranscodeError::probeFailed(const std::string& detail) {
    return TranscodeError(Case::probeFailed, "ffprobe failed: " + detail);
}

// The tail starts on a line of its own, after for instance "ffmpeg failed (1):".
TranscodeError TranscodeError::ffmpegFailed(int status, const std::string& tail) {
    return TranscodeError(Case::ffmpegFailed,
                          "ffmpeg failed (" + std::to_string(status) + "):\n" + tail);
}

// Without a tail the colon and line break are left out too, so the message ends after the signal.
TranscodeError TranscodeError::ffmpegEndedBySignal(int signal, const std::string& tail) {
    return TranscodeError(Case::ffmpegEndedBySignal, "ffmpeg was ended by signal " +
                                                         signalText(signal) +
                                                         (tail.empty() ? "" : ":\n" + tail));
}

TranscodeError TranscodeError::ffmpegNotFound() {
    return TranscodeError(
        Case::ffmpegNotFound,
        "ffmpeg not found. Install it (e.g. `sudo apt install ffmpeg`) or set FFMPEG_PATH.");
}

TranscodeError TranscodeError::cancelled() {
    return TranscodeError(Case::cancelled, "Transcode cancelled.");
}

} // namespace DITKit
