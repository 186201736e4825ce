#pragma once

#include "DITKit/Support/Environment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// Finds the speech-to-text tool whisper-cli and the speech models. Nothing
/// is cached: every call looks again, so a model saved a moment ago is found.
class WhisperLocator {
public:
    /// "corvessa/models" in the user's data folder, where downloaded models
    /// go; never created here.
    static std::filesystem::path modelsDirectory();

    /// The same folders that ffmpeg is looked for in.
    static const std::vector<std::filesystem::path>& binDirs();

    /// The process environment, `binDirs()` and `modelsDirectory()`.
    WhisperLocator();
    /// For tests: another environment, other tool folders and another models folder.
    WhisperLocator(EnvironmentLookup environment, std::vector<std::filesystem::path> folders,
                   std::filesystem::path modelsFolder);

    /// "BRENLO_WHISPER_CLI" when it names an executable file, else the first
    /// executable "whisper-cli" in the folders.
    std::optional<std::filesystem::path> whisperCLI() const;

    /// "BRENLO_WHISPER_MODEL" when something exists there; else the first
    /// model file (in listing order) whose name holds ".en", else the first.
    std::optional<std::filesystem::path> model() const;

    bool isAvailable() const { return whisperCLI() && model(); }

    /// Every model file, largest first (equal sizes in listing order).
    std::vector<std::filesystem::path> availableModels() const;

    /// The file name without its extension and without any "ggml-".
    static std::string displayName(const std::filesystem::path& model);

private:
    /// The items of the models folder whose extension is exactly "bin", in
    /// listing order; empty when the folder cannot be listed.
    std::vector<std::filesystem::path> modelFiles() const;

    EnvironmentLookup environment_;
    std::vector<std::filesystem::path> folders_;
    std::filesystem::path modelsFolder_;
};

} // namespace DITKit
