#pragma once

#include "DITKit/Sync/AudioClip.h"
#include "DITKit/Sync/VideoClip.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace DITKit {

/// One camera clip and the sound files whose recordings overlap it.
struct SyncGroup {
    /// One overlapping sound file.
    struct Match {
        AudioClip clip;
        /// The clip's start minus the sound file's start: where in the sound
        /// file the clip's first frame falls; negative when the sound starts later.
        double audioOffset = 0;
        /// The shared stretch over the clip's duration, at most 1; 0 for a
        /// clip without duration.
        double coverage = 0;
    };

    VideoClip video;
    /// Highest coverage first; equal coverages keep the sound files' start order.
    std::vector<Match> audio;

    bool isSynced() const { return !audio.empty(); }
    /// The highest coverage, the earlier of equals: the first of `audio`;
    /// null without matches.
    const Match* best() const { return audio.empty() ? nullptr : &audio.front(); }
};

/// The outcome of one scan: every camera clip in start order, matched or
/// not, and the sound files that overlap no clip, in start order.
struct SyncResult {
    std::vector<SyncGroup> groups;
    std::vector<AudioClip> unmatchedAudio;

    std::size_t syncedCount() const {
        return static_cast<std::size_t>(std::count_if(
            groups.begin(), groups.end(), [](const SyncGroup& group) { return group.isSynced(); }));
    }
};

} // namespace DITKit
