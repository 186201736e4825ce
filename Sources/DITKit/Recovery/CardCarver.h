#pragma once

#include "DITKit/Recovery/RepairOutcome.h"
#include "DITKit/Recovery/SignatureSearch.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// Finds clips in a raw image of a card without any file system, by their
/// signatures and their own structure, and copies them out.
class CardCarver {
public:
    using FindingKind = DITKit::FindingKind;

    /// The extension of a carved file: "mov", "mxf", "mov", "wav".
    static std::string kindExtension(FindingKind kind);

    /// One region of the image that holds a clip.
    struct Finding {
        FindingKind kind = FindingKind::movie;
        std::int64_t offset = 0;
        std::int64_t length = 0;
        /// The walker saw the container's end.
        bool complete = false;

        /// "<kind's text> @ 12.3 MB into image (4.5 MB)", with " — incomplete"
        /// when not complete.
        std::string label() const;
        friend bool operator==(const Finding&, const Finding&) = default;
    };

    struct CarveProgress {
        /// The next scan position, at most totalBytes.
        std::int64_t bytesScanned = 0;
        std::int64_t totalBytes = 0;
        int found = 0;

        /// 0 while the total is below 1.
        double fraction() const noexcept {
            return totalBytes < 1 ? 0 : double(bytesScanned) / double(totalBytes);
        }
    };

    /// Reads the image in 32 MiB blocks that overlap by 64 KiB and walks
    /// every signature. A container signature inside a region already found
    /// that walks as the start of a clip is its own finding and ends that
    /// region; ProRes frames inside a region belong to it. `isCancelled` is
    /// asked before each block, `progress` told after it. Throws
    /// RecoveryError::notFound when the image cannot be opened,
    /// RecoveryError::ioFailed "image is empty", and FileSystemError when a
    /// block cannot be read.
    std::vector<Finding> scan(const std::filesystem::path& image,
                              const std::function<bool()>& isCancelled,
                              const std::function<void(const CarveProgress&)>& progress) const;

    /// Copies the region into `outputDir` as "carved_NNN.<ext>", or the next
    /// free name when that is taken (nothing there is ever replaced; the file
    /// takes its name only when whole), and hands it to the clip doctor: a
    /// sound file stays as it is, a damaged one is repaired and the carved
    /// copy removed. Never throws.
    RepairOutcome extract(const Finding& finding, const std::filesystem::path& image,
                          const std::filesystem::path& outputDir,
                          const std::optional<std::filesystem::path>& reference, int index) const;
};

} // namespace DITKit
