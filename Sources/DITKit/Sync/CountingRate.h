#pragma once

#include "DITKit/Sync/SyncResult.h"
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

/// The one rate of an editorial export: the first clip's, as its start
/// timecode counts it (the probe reports 29.97 for a drop-frame clip; only
/// its timecode says drop-frame), else its frame rate; 24 without clips.
inline FrameRate documentRate(const SyncResult& result) {
    if (result.groups.empty()) {
        return FrameRate::fps24;
    }
    const auto& first = result.groups.front().video;
    return countingRate(first.startTimecode ? first.startTimecode->rate : first.frameRate);
}

} // namespace DITKit
