#include "DITKit/Diarize/DiarizeError.h"

#include "DITKit/Diarize/DiarizationModels.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Support/UserDataDirectory.h"

namespace DITKit {

DiarizeError DiarizeError::sherpaNotInstalled(const std::string& detail) {
    // Debian's own Python refuses `pip install --user` (an externally managed
    // environment), so the advice makes a virtual environment and names its
    // interpreter through the variable the engine reads.
    const auto environment = plainPathText(userDataDirectory() / "corvessa" / "python");
    return DiarizeError(Case::sherpaNotInstalled,
                        "sherpa-onnx not available: " + detail +
                            "\nInstall with: sudo apt install python3-venv && python3 -m venv " +
                            environment + " && " + environment +
                            "/bin/pip install sherpa-onnx numpy, then set BRENLO_PYTHON=" +
                            environment + "/bin/python3");
}

DiarizeError DiarizeError::inputNotFound(const std::filesystem::path& path) {
    return DiarizeError(Case::inputNotFound, "Audio not found: " + plainPathText(path));
}

DiarizeError DiarizeError::failed(std::int32_t status, const std::string& tail) {
    return DiarizeError(Case::failed,
                        "Diarization failed (" + std::to_string(status) + "):\n" + tail);
}

DiarizeError DiarizeError::pythonNotFound() {
    return DiarizeError(Case::pythonNotFound, "python3 not found (needed for local diarization).");
}

DiarizeError DiarizeError::modelsMissing() {
    return DiarizeError(Case::modelsMissing,
                        "Diarization models missing. Place segmentation.onnx and embedding.onnx "
                        "in " +
                            plainPathText(DiarizationModels::directory()) + ".");
}

} // namespace DITKit
