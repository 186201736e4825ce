#pragma once

#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Sync/SyncResult.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brenlo_app {

/// Synced clips: for every camera clip with a matched sound file, one
/// QuickTime file beside the others that pairs a stream copy of the whole
/// picture with that sound as it lies under it (read from the clip's first
/// frame, or delayed behind silence when it started later, and followed by
/// silence when it ends first), written by ffmpeg, one clip at a time.
struct SyncedClipMux {
    /// How many clips were written, of how many were attempted, and why the
    /// others were not.
    struct Tally {
        int written = 0;
        int attempted = 0;
        /// Not muxed: the sound file holds no samples.
        int silent = 0;
        /// ffmpeg failed, was stopped or could not be started.
        int failed = 0;
        /// The clip's file could not be created in the folder.
        int uncreated = 0;

        friend bool operator==(const Tally&, const Tally&) = default;
    };

    /// Runs one tool to its end; `runProcess` outside tests.
    using Runner = std::function<DITKit::ProcessResult(const DITKit::ProcessRequest&)>;

    /// The groups with a best match whose offset is a number, in order.
    static std::vector<DITKit::SyncGroup> keptGroups(const std::vector<DITKit::SyncGroup>& groups);

    /// A time as ffmpeg reads a duration: the shortest text that reads back
    /// as the same double, in fixed notation and with a decimal point
    /// ("1.5", "12.0", "0.00001"); ffmpeg refuses "1e-05".
    static std::string offsetText(double seconds);

    /// ffmpeg's arguments for one clip: the picture copied whole and the
    /// sound as 16-bit PCM, read from `match`'s offset when it started first
    /// or delayed by it (to the sample) when it started later, padded with
    /// silence and cut at the picture's end.
    static std::vector<std::string> arguments(const DITKit::VideoClip& clip,
                                              const DITKit::SyncGroup::Match& match,
                                              const std::filesystem::path& destination);

    /// "<clip name without extension>_synced.mov" in `folder`, or the first
    /// free numbered variant, created empty there and then, so that no other
    /// mux picks the same name before ffmpeg writes it. Absent when the file
    /// cannot be created.
    static std::optional<std::filesystem::path>
    claimDestination(const std::filesystem::path& folder, const std::filesystem::path& clip);

    /// Writes the kept groups' clips into `folder` with `ffmpeg`, calling
    /// `progress` with the count done after each (written or not). A clip
    /// counts as written when ffmpeg exits with 0; a sound file without
    /// samples is not muxed, and a clip ffmpeg fails on (or cannot start,
    /// or is stopped on) loses its claimed file, so no partial clip stays
    /// under the synced name. Once `isCancelled` answers true the running
    /// ffmpeg is stopped and no further clip begins.
    static Tally run(const std::vector<DITKit::SyncGroup>& groups,
                     const std::filesystem::path& folder, const std::filesystem::path& ffmpeg,
                     const std::function<void(int)>& progress, const Runner& runner,
                     const std::function<bool()>& isCancelled);
};

} // namespace brenlo_app
