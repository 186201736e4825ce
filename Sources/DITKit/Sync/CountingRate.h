#pragma once

#include "DITKit/Transcribe/Timecode.h"

#include <cmath>

namespace DITKit {

/// The rate that sync's times are counted at: the rate itself, or 24 frames
/// per second for one that cannot count (a nominal value below 1 or a real
/// value that is not a positive number, only possible for a rate built by
/// hand), which would otherwise divide by zero.
inline FrameRate countingRate(FrameRate rate) {
    if (rate.nominal() < 1 || !(rate.real() > 0) || !std::isfinite(rate.real())) {
        return FrameRate::fps24;
    }
    return rate;
}

} // namespace DITKit
