#pragma once

#include "DITKit/Support/Environment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// Finds the external ffmpeg and ffprobe executables without running
/// anything: the environment variable first, then fixed folders. The shell's
/// search path is never consulted.
class FFmpegLocator {
public:
    /// Homebrew on Linux, the local prefix, MacPorts' prefix and the system's
    /// own folder, where Debian installs ffmpeg. The speech-to-text locator
    /// searches the same folders.
    static const std::vector<std::filesystem::path>& searchDirs();

    /// The process environment and `searchDirs()`.
    FFmpegLocator();
    /// For tests: another environment and other folders.
    FFmpegLocator(EnvironmentLookup environment, std::vector<std::filesystem::path> folders);

    /// "FFMPEG_PATH" when it names an executable file, else the first
    /// executable "ffmpeg" in the folders.
    std::optional<std::filesystem::path> ffmpeg() const;
    /// The same with "FFPROBE_PATH" and "ffprobe".
    std::optional<std::filesystem::path> ffprobe() const;
    /// ffmpeg is found; ffprobe is not considered.
    bool isAvailable() const { return ffmpeg().has_value(); }

    /// The rule behind `ffmpeg()` and `ffprobe()`, for other tools that are
    /// found the same way.
    std::optional<std::filesystem::path> locate(const std::string& tool,
                                                const std::string& variable) const;

private:
    EnvironmentLookup environment_;
    std::vector<std::filesystem::path> folders_;
};

} // namespace DITKit
