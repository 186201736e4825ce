#pragma once

#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Sync/SyncResult.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brenlo_app {

/// Synced clips: for every camera clip whose best sound file started no
/// later than its picture, one QuickTime file beside the others that pairs a
/// stream copy of the picture with that sound from the clip's first frame,
/// written by ffmpeg, one clip at a time.
struct SyncedClipMux {
    /// How many clips were written, of how many were attempted.
    struct Tally {
        int written = 0;
        int attempted = 0;

        friend bool operator==(const Tally&, const Tally&) = default;
    };

    /// Runs one tool to its end; `runProcess` outside tests.
    using Runner = std::function<DITKit::ProcessResult(const DITKit::ProcessRequest&)>;

    /// The groups whose best match has an offset of 0 or more, in order;
    /// the others (no match, a sound that starts after the picture, an
    /// offset that is no number) are left out without a message.
    static std::vector<DITKit::SyncGroup> keptGroups(const std::vector<DITKit::SyncGroup>& groups);

    /// The offset as ffmpeg reads a duration: the shortest text that reads
    /// back as the same double, in fixed notation and with a decimal point
    /// ("1.5", "12.0", "0.00001"); ffmpeg refuses "1e-05".
    static std::string offsetText(double seconds);

    /// ffmpeg's 19 arguments: the clip, the sound read from `offset`, the
    /// picture copied and the sound as 16-bit PCM, ending with the shorter.
    static std::vector<std::string> arguments(const std::filesystem::path& clip, double offset,
                                              const std::filesystem::path& sound,
                                              const std::filesystem::path& destination);

    /// "<clip name without extension>_synced.mov" in `folder`, or the first
    /// free numbered variant, created empty there and then, so that no other
    /// mux picks the same name before ffmpeg writes it. Absent when the file
    /// cannot be created.
    static std::optional<std::filesystem::path>
    claimDestination(const std::filesystem::path& folder, const std::filesystem::path& clip);

    /// Writes the kept groups' clips into `folder` with `ffmpeg`, calling
    /// `progress` with the count done after each (written or failed). A clip
    /// counts as written when ffmpeg exits with 0; one it cannot start
    /// counts as failed, and a failed clip's claimed file is removed when
    /// ffmpeg wrote nothing into it. Once `isCancelled` answers true the
    /// running ffmpeg is stopped and no further clip begins.
    static Tally run(const std::vector<DITKit::SyncGroup>& groups,
                     const std::filesystem::path& folder, const std::filesystem::path& ffmpeg,
                     const std::function<void(int)>& progress, const Runner& runner,
                     const std::function<bool()>& isCancelled);
};

} // namespace brenlo_app
