#pragma once

#include <cstdint>
#include <optional>

namespace DITKit {

/// Settings of the automatic speaker separation.
struct DiarizationOptions {
    /// Absent lets the clustering threshold decide how many speakers there are.
    std::optional<std::int64_t> numSpeakers;
    /// The clustering threshold (the application passes 0.5).
    double threshold = 0.5;

    friend bool operator==(const DiarizationOptions&, const DiarizationOptions&) = default;
};

} // namespace DITKit
