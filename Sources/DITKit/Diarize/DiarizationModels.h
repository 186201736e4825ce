#pragma once

#include <filesystem>
#include <optional>

namespace DITKit {

/// Where the speaker separation's interpreter and its two model files are.
/// Nothing is cached: a model placed while the program runs is found next time.
struct DiarizationModels {
    /// The speech-model folder's sub-folder "diarization".
    static std::filesystem::path directory();
    static std::filesystem::path segmentation() { return directory() / "segmentation.onnx"; }
    static std::filesystem::path embedding() { return directory() / "embedding.onnx"; }

    /// "BRENLO_PYTHON" when it names an executable file, else the first
    /// executable python3 in Homebrew's, the local and the system's folder.
    static std::optional<std::filesystem::path> python();

    /// Both model files exist (neither is opened).
    static bool modelsPresent();
    static bool isAvailable() { return python() && modelsPresent(); }
};

} // namespace DITKit
