/*
 * Builds the transcription errors: each factory pairs one case with a finished English sentence
 * and returns the error, leaving the throw to the caller. Texts passed in go into the message
 * whole, so a caller shortens a long tool log beforehand, as AudioExtractor does with ffmpeg's.
 * The two lookup failures for whisper-cli and its model also tell the user how to mend them, so
 * their wording has to stay in step with WhisperLocator.
 */
#include "DITKit/Transcribe/TranscribeError.h"

#include "DITKit/Support/PathText.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Transcribe/WhisperLocator.h"

namespace DITKit {

TranscribeError TranscribeError::inputNotFound(const std::filesystem::path& path) {
    return TranscribeError(Case::inputNotFound, "Input not found: " + plainPathText(path));
}

// `detail` may be a short phrase or the last lines of ffmpeg's log, so the message can span lines.
// A silent clip gives "Audio extraction failed: a.mov has no audio".
TranscribeError TranscribeError::extractionFailed(const std::string& detail) {
    return TranscribeError(Case::extractionFailed, "Audio extraction failed: " + detail);
}

TranscribeError TranscribeError::whisperFailed(std::int32_t status, const std::string& tail) {
    return TranscribeError(Case::whisperFailed,
                           "whisper-cli failed (" + std::to_string(status) + "):\n" + tail);
}

TranscribeError TranscribeError::whisperEndedBySignal(int signal, const std::string& tail) {
    // The colon and line break come only with a tail; without one the message ends after the
    // signal's text.
    return TranscribeError(Case::whisperEndedBySignal, "whisper-cli was ended by signal " +
                                                           signalText(signal) +
                                                           (tail.empty() ? "" : ":\n" + tail));
}

TranscribeError TranscribeError::parseFailed(const std::string& detail) {
    return TranscribeError(Case::parseFailed, "Could not parse Whisper output: " + detail);
}

TranscribeError TranscribeError::whisperNotFound() {
    return TranscribeError(
        Case::whisperNotFound,
        "whisper-cli not found. Install it (e.g. build `whisper-cli` from whisper.cpp into "
        "/usr/local/bin).");
}

TranscribeError TranscribeError::modelNotFound() {
    // The folder is worked out at each call, so the advice follows modelsDirectory() if that
    // changes. The variable's name is a second copy of the one WhisperLocator::model() reads;
    // rename both together.
    return TranscribeError(Case::modelNotFound,
                           "No Whisper model found. Download one (e.g. ggml-base.en.bin) into " +
                               plainPathText(WhisperLocator::modelsDirectory()) +
                               " or set BRENLO_WHISPER_MODEL.");
}

TranscribeError TranscribeError::ffmpegNotFound() {
    return TranscribeError(Case::ffmpegNotFound,
                           "ffmpeg not found (needed to extract audio tracks).");
}

TranscribeError TranscribeError::noSpeakers() {
    return TranscribeError(Case::noSpeakers, "Add at least one speaker track.");
}

TranscribeError TranscribeError::cancelled() {
    return TranscribeError(Case::cancelled, "Transcription cancelled.");
}

TranscribeError TranscribeError::documentNotWritten(const std::string& detail) {
    return TranscribeError(Case::documentNotWritten, "Could not write the transcript: " + detail);
}

TranscribeError TranscribeError::noSpeechFound(const std::string& clipName) {
    return TranscribeError(Case::noSpeechFound,
                           "No speech was found in " + clipName + ". No document was written.");
}

} // namespace DITKit
