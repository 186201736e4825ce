#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

    /// How to give the separation a Python with its packages. Debian's own
    /// Python refuses `pip install --user` (an externally managed
    /// environment), so the advice makes a virtual environment in the
    /// user's data folder and names its interpreter through BRENLO_PYTHON.
    struct InstallAdvice {
        /// "sudo apt install python3-venv && python3 -m venv … && …/pip install sherpa-onnx numpy"
        std::string command;
        /// "BRENLO_PYTHON=…/bin/python3"
        std::string setting;
    };
    static InstallAdvice installAdvice();
};

} // namespace DITKit
