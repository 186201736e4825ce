#pragma once

#include <filesystem>

namespace DITKit {

/// Writes a copy of a WAVE file whose RIFF and data sizes say what the file holds.
struct WAVRepairer {
    struct Fixed {
        /// The sound the repaired header declares, in seconds.
        double seconds = 0;
    };

    /// Copies `source` and rewrites the copy's two size fields (nothing else
    /// changes); the copy appears at `output` (replacing a file there) only
    /// once fixed. Throws the header reader's and the file system's errors.
    static Fixed repair(const std::filesystem::path& source, const std::filesystem::path& output);
};

} // namespace DITKit
