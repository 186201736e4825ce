/*
 * Builds the errors of the speaker separation, each a case for callers to branch on together with
 * a finished text for the user. The factories take what the caller knows, such as a path, a status
 * or the end of a log, and two of them also ask DiarizationModels for the advice or folder to
 * show.
 */
#include "DITKit/Diarize/DiarizeError.h"

#include "DITKit/Diarize/DiarizationModels.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Support/ProcessRunner.h"

namespace DITKit {

DiarizeError DiarizeError::sherpaNotInstalled(const std::string& detail) {
    // Both parts are shown because the command alone is not enough: it makes an environment whose
    // interpreter is found only once the setting names it.
    const auto advice = DiarizationModels::installAdvice();
    return DiarizeError(Case::sherpaNotInstalled, "sherpa-onnx not available: " + detail +
                                                      "\nInstall with: " + advice.command +
                                                      ", then set " + advice.setting);
}

DiarizeError DiarizeError::inputNotFound(const std::filesystem::path& path) {
    return DiarizeError(Case::inputNotFound, "Audio not found: " + plainPathText(path));
}

DiarizeError DiarizeError::failed(std::int32_t status, const std::string& tail) {
    return DiarizeError(Case::failed,
                        "Diarization failed (" + std::to_string(status) + "):\n" + tail);
}

DiarizeError DiarizeError::endedBySignal(int signal, const std::string& tail) {
    // An empty tail drops the colon and line break as well, so the text ends right after the
    // signal.
    return DiarizeError(Case::endedBySignal, "Diarization was ended by signal " +
                                                 signalText(signal) +
                                                 (tail.empty() ? "" : ":\n" + tail));
}

DiarizeError DiarizeError::pythonNotFound() {
    return DiarizeError(Case::pythonNotFound, "python3 not found (needed for local diarization).");
}

DiarizeError DiarizeError::modelsMissing() {
    // The two file names must match those that DiarizationModels appends to this same folder.
    return DiarizeError(Case::modelsMissing,
                        "Diarization models missing. Place segmentation.onnx and embedding.onnx "
                        "in " +
                            plainPathText(DiarizationModels::directory()) + ".");
}

} // namespace DITKit
