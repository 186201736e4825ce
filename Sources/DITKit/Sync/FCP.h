#pragma once

#include "DITKit/Timecode/Timecode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace DITKit {

/// FCPXML's time texts: rational seconds on a rate's frame grid, written as
/// the frame duration's numerator and denominator ("1001/30000s").
struct FCP {
    /// One frame's duration: "1/24s", "1001/30000s" for both 29.97 rates,
    /// "1/50s" for any other rate of nominal 50. A rate that cannot count is 24.
    static std::string frameDurationString(FrameRate rate);

    /// `seconds` snapped to the nearest frame (halves away from zero), as
    /// frames × numerator over the denominator, reduced only when it divides
    /// ("2s", "60/24s", "240240/24000s"); "0s" for times beyond the 64-bit
    /// frame range (only non-finite or absurd inputs get there).
    static std::string time(double seconds, FrameRate rate);

    /// The frame nearest to `seconds`, halves away from zero; absent beyond
    /// the 64-bit range.
    static std::optional<std::int64_t> nearestFrame(double seconds, FrameRate rate);

    /// The whole frames that fit in `seconds` (never a frame more than it
    /// holds, but a frame the floating point falls short of by a hair
    /// counts); absent beyond the 64-bit range.
    static std::optional<std::int64_t> wholeFrames(double seconds, FrameRate rate);

    /// The time text of a frame count, as `time` writes it.
    static std::string framesText(std::int64_t frames, FrameRate rate);
};

} // namespace DITKit
