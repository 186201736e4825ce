#pragma once

#include <cstdint>
#include <vector>

namespace DITKit {

/// The middles of `samples` equal slices of `span` seconds (one slice when
/// `samples` is below 1): 100 s in 40 samples gives 1.25, 3.75, … 98.75.
inline std::vector<double> evenSampleTimes(double span, std::int64_t samples) {
    const auto n = samples < 1 ? 1 : samples;
    std::vector<double> times;
    for (std::int64_t i = 0; i < n; ++i) {
        times.push_back(span * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
    }
    return times;
}

} // namespace DITKit
