#pragma once

#include "DITKit/Support/EnumTexts.h"

#include <cstdint>
#include <optional>
#include <string>

namespace DITKit {

/// One progress report of a running offload.
struct OffloadProgress {
    enum class Phase { scanning, copying, verifying, writingReport, done };

    Phase phase = Phase::scanning;
    /// The relativePath of the file being copied or verified.
    std::optional<std::string> currentFile;
    /// Files finished before the current one (the file count once all are done).
    std::int64_t filesCompleted = 0;
    std::int64_t totalFiles = 0;
    /// A file counts once it is copied and verified.
    std::int64_t bytesCompleted = 0;
    std::int64_t totalBytes = 0;

    /// Counts bytes, not files; 0 while the total is 0.
    double fractionComplete() const noexcept {
        return totalBytes >= 1
                   ? static_cast<double>(bytesCompleted) / static_cast<double>(totalBytes)
                   : 0.0;
    }

    friend bool operator==(const OffloadProgress&, const OffloadProgress&) = default;
};

template <>
struct EnumTexts<OffloadProgress::Phase> {
    static constexpr std::array<CaseText, 5> texts{"scanning", "copying", "verifying",
                                                   "writingReport", "done"};
};

} // namespace DITKit
