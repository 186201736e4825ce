/*
 * Finds the whisper-cli program and the model files it can load. The default constructor takes the
 * process environment and the standard folders, while the other takes all three from its caller.
 * Nothing found is cached: each query looks at the disk again, so a model added meanwhile shows up
 * in the next call. Model queries build on one folder scan, from which model() picks a single file
 * and availableModels() makes a sorted list.
 */
#include "DITKit/Transcribe/WhisperLocator.h"

#include "DITKit/Support/UserDataDirectory.h"
#include "DITKit/Tools/FFmpegLocator.h"

#include <algorithm>

namespace DITKit {

std::filesystem::path WhisperLocator::modelsDirectory() {
    return userDataDirectory() / "corvessa" / "models";
}

const std::vector<std::filesystem::path>& WhisperLocator::binDirs() {
    return FFmpegLocator::searchDirs();
}

WhisperLocator::WhisperLocator()
    : WhisperLocator(processEnvironment(), binDirs(), modelsDirectory()) {}

WhisperLocator::WhisperLocator(EnvironmentLookup environment,
                               std::vector<std::filesystem::path> folders,
                               std::filesystem::path modelsFolder)
    : environment_(std::move(environment)), folders_(std::move(folders)),
      modelsFolder_(std::move(modelsFolder)) {}

std::optional<std::filesystem::path> WhisperLocator::whisperCLI() const {
    // The same rule as ffmpeg's: the variable, then the folders, never $PATH.
    return FFmpegLocator(environment_, folders_).locate("whisper-cli", "BRENLO_WHISPER_CLI");
}

// Looks at the folder's top level only, and matches the extension by exact case. A missing or
// unreadable folder gives an empty list instead of an exception, and an error midway keeps what
// was found so far. The order is the file system's own, which is unspecified.
std::vector<std::filesystem::path> WhisperLocator::modelFiles() const {
    std::vector<std::filesystem::path> models;
    std::error_code error;
    std::filesystem::directory_iterator entries(modelsFolder_, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const auto& path = entries->path();
        if (path.extension() == ".bin") {
            models.push_back(path);
        }
    }
    return models;
}

std::optional<std::filesystem::path> WhisperLocator::model() const {
    // An unset or empty variable, or one naming a path that does not exist, falls through to the
    // folder scan without an error.
    if (auto value = environment_("BRENLO_WHISPER_MODEL"); value && !value->empty()) {
        std::error_code error;
        if (std::filesystem::exists(*value, error)) {
            return std::filesystem::path(*value);
        }
    }
    const auto models = modelFiles();
    if (models.empty()) {
        return std::nullopt;
    }
    // An English model such as "ggml-base.en.bin" wins over the others; failing that, the first
    // one scanned is taken.
    const auto english = std::find_if(models.begin(), models.end(), [](const auto& path) {
        return path.filename().string().find(".en") != std::string::npos;
    });
    return english != models.end() ? *english : models.front();
}

std::vector<std::filesystem::path> WhisperLocator::availableModels() const {
    struct Sized {
        std::filesystem::path path;
        std::uintmax_t size;
    };
    std::vector<Sized> sized;
    for (auto& path : modelFiles()) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        // The size was read before the path is moved away. An unreadable size counts as 0, which
        // puts that model last.
        sized.push_back({std::move(path), error ? 0 : size});
    }
    std::stable_sort(sized.begin(), sized.end(),
                     [](const Sized& a, const Sized& b) { return a.size > b.size; });
    std::vector<std::filesystem::path> models;
    for (auto& entry : sized) {
        models.push_back(std::move(entry.path));
    }
    return models;
}

std::string WhisperLocator::displayName(const std::filesystem::path& model) {
    auto name = model.stem().string();
    // The stem has already lost ".bin", so "ggml-base.en.bin" becomes "base.en". Erasing pulls the
    // rest of the name back to `found`, so the search resumes there and also catches a repeated
    // prefix.
    for (auto found = name.find("ggml-"); found != std::string::npos;
         found = name.find("ggml-", found)) {
        name.erase(found, 5);
    }
    return name;
}

} // namespace DITKit
