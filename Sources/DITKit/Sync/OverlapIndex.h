#pragma once

#include <cstddef>
#include <vector>

namespace DITKit {

/// The sound files of a day ordered for the question "which of them may
/// share at least m seconds with this stretch?", so that matching a day
/// costs n log n rather than every clip against every file.
///
/// The answer is a superset: every span whose overlap, computed the plain
/// way, reaches m is among the candidates; the caller decides exactly.
/// That holds in floating point because rounded subtraction is monotonic:
/// an overlap min(end, e) − max(start, s) ≥ m implies both e − start ≥ m
/// and end − s ≥ m, which are the two tests the index applies.
class OverlapIndex {
public:
    struct Span {
        double start;
        double end;
    };

    explicit OverlapIndex(const std::vector<Span>& spans);

    /// The positions, ascending, of the spans that may overlap
    /// [start, end] by `minimum` or more.
    std::vector<std::size_t> candidates(double start, double end, double minimum) const;

private:
    std::vector<std::size_t> order_;     // positions of the ordered spans, by start
    std::vector<double> starts_;         // their starts, ascending
    std::vector<double> maximumEnds_;    // a segment tree of their ends' maximum
    std::size_t leaves_ = 0;             // the tree's leaf count, a power of two
    std::vector<std::size_t> unordered_; // spans with a start or end that is not finite
};

} // namespace DITKit
