/*
 * Finds the interpreter and model files by looking at the file system and environment on each
 * call, so there is no state to refresh. Both model paths derive from directory(), which follows
 * the speech-model folder.
 */
#include "DITKit/Diarize/DiarizationModels.h"

#include "DITKit/Support/ExecutableFile.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Support/UserDataDirectory.h"
#include "DITKit/Transcribe/WhisperLocator.h"

#include <cstdlib>

namespace DITKit {

std::filesystem::path DiarizationModels::directory() {
    return WhisperLocator::modelsDirectory() / "diarization";
}

std::optional<std::filesystem::path> DiarizationModels::python() {
    // An unset, empty or non-executable setting is passed over without an error, and the fixed
    // candidates are tried in order.
    if (const char* value = std::getenv("BRENLO_PYTHON");
        value != nullptr && *value != '\0' && isExecutableFile(value)) {
        return std::filesystem::path(value);
    }
    for (const char* candidate :
         {"/home/linuxbrew/.linuxbrew/bin/python3", "/usr/local/bin/python3", "/usr/bin/python3"}) {
        if (isExecutableFile(candidate)) {
            return std::filesystem::path(candidate);
        }
    }
    return std::nullopt;
}

bool DiarizationModels::modelsPresent() {
    std::error_code error;
    // With an error code, exists returns false instead of throwing, so an unreadable folder counts
    // as missing models.
    return std::filesystem::exists(segmentation(), error) &&
           std::filesystem::exists(embedding(), error);
}

DiarizationModels::InstallAdvice DiarizationModels::installAdvice() {
    // Command and setting share this one path, so the interpreter named is the one that receives
    // the packages.
    const auto environment = plainPathText(userDataDirectory() / "corvessa" / "python");
    return {"sudo apt install python3-venv && python3 -m venv " + environment + " && " +
                environment + "/bin/pip install sherpa-onnx numpy",
            "BRENLO_PYTHON=" + environment + "/bin/python3"};
}

} // namespace DITKit
