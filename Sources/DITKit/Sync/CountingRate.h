#pragma once

#include "DITKit/Sync/SyncResult.h"
#include "DITKit/Timecode/Timecode.h"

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

/// The clip whose rate and picture size an editorial export takes: the
/// first that has a start timecode, or the first when none has; null
/// without clips. A stray untimed file (a sidecar ffprobe cannot read, at
/// midnight and so first) must not decide a day shot at another rate.
inline const VideoClip* documentClip(const SyncResult& result) {
    for (const auto& group : result.groups) {
        if (group.video.startTimecode) {
            return &group.video;
        }
    }
    return result.groups.empty() ? nullptr : &result.groups.front().video;
}

/// The one rate of an editorial export: the document clip's, as its start
/// timecode counts it (the probe reports 29.97 for a drop-frame clip; only
/// its timecode says drop-frame), else its frame rate; 24 without clips.
inline FrameRate documentRate(const SyncResult& result) {
    const auto* clip = documentClip(result);
    if (!clip) {
        return FrameRate::fps24;
    }
    return countingRate(clip->startTimecode ? clip->startTimecode->rate : clip->frameRate);
}

} // namespace DITKit
