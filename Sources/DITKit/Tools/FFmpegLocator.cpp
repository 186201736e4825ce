/*
 * Looks up a tool's path by testing candidate files in a fixed order of preference. The
 * constructors only store where to look, and ffmpeg and ffprobe both go through locate, differing
 * in the names they pass. No result is kept, so each call tests the files again.
 */
#include "DITKit/Tools/FFmpegLocator.h"

#include "DITKit/Support/ExecutableFile.h"

namespace DITKit {

const std::vector<std::filesystem::path>& FFmpegLocator::searchDirs() {
    static const std::vector<std::filesystem::path> folders{
        "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin", "/opt/local/bin", "/usr/bin"};
    return folders;
}

FFmpegLocator::FFmpegLocator() : FFmpegLocator(processEnvironment(), searchDirs()) {}

FFmpegLocator::FFmpegLocator(EnvironmentLookup environment,
                             std::vector<std::filesystem::path> folders)
    : environment_(std::move(environment)), folders_(std::move(folders)) {}

std::optional<std::filesystem::path> FFmpegLocator::locate(const std::string& tool,
                                                           const std::string& variable) const {
    // An unset, empty or non-executable value is no error; the search just moves on to the
    // folders.
    if (auto value = environment_(variable); value && !value->empty() && isExecutableFile(*value)) {
        return std::filesystem::path(*value);
    }
    // List order decides between several installs: /usr/local/bin wins over /usr/bin.
    for (const auto& folder : folders_) {
        auto candidate = folder / tool;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> FFmpegLocator::ffmpeg() const {
    return locate("ffmpeg", "FFMPEG_PATH");
}

std::optional<std::filesystem::path> FFmpegLocator::ffprobe() const {
    return locate("ffprobe", "FFPROBE_PATH");
}

} // namespace DITKit
