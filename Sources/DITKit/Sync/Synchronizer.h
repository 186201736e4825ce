#pragma once

#include "DITKit/Sync/SyncResult.h"
#include "DITKit/Transcribe/Timecode.h"

#include <vector>

namespace DITKit {

/// Matches the sound recorder's files to the camera clips of a shooting day
/// by time of day alone: both are placed on one axis of seconds after
/// midnight, and every sound file that shares at least half a second with a
/// clip is one of its matches. No waveform or slate is compared.
class Synchronizer {
public:
    /// The shared stretch that makes a match in a scan, in seconds.
    static constexpr double minimumOverlap = 0.5;

    /// One group per clip (in the order of `videos`) with the sound files
    /// that overlap it by `minOverlap` or more, best coverage first (equal
    /// coverages in the order of `audios`), and the sound files that overlap
    /// nothing. A sound file may match several clips.
    static SyncResult match(const std::vector<VideoClip>& videos,
                            const std::vector<AudioClip>& audios, double minOverlap);

    /// The moment of the day a timecode stands for, in real seconds: its
    /// frame count over the rate's real frames per second. The sound side
    /// counts real seconds too (samples over the sample rate), so at 23.976
    /// a clip and a sound file both stamped 10:00:00:00 land on one moment.
    static double secondsOfDay(const Timecode& timecode);
};

} // namespace DITKit
