#pragma once

#include "DITKit/Transcode/FFmpegLocator.h"
#include "DITKit/Transcribe/SpeakerTrack.h"
#include "DITKit/Transcribe/Timecode.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace DITKit {

/// The engine's front end to ffprobe and ffmpeg for a clip's sound: what the
/// transcript and sync features need to know of a clip, and the 16 kHz mono
/// 16-bit WAV files that the speech-to-text step reads.
class AudioExtractor {
public:
    /// What `probe` found.
    struct ClipInfo {
        /// The first video stream's rate; 24 fps when the clip has none.
        FrameRate frameRate = FrameRate::fps24;
        /// The first video stream's timecode tag, else the container's.
        std::optional<Timecode> startTimecode;
        /// Channels of the first audio stream; 0 without one.
        std::int64_t audioChannels = 0;
        std::int64_t audioStreams = 0;

        friend bool operator==(const ClipInfo&, const ClipInfo&) = default;
    };

    explicit AudioExtractor(FFmpegLocator locator = FFmpegLocator());

    /// Runs ffprobe a few times. A clip ffprobe cannot read gives the
    /// defaults; only a missing ffprobe throws (TranscribeError::ffmpegNotFound).
    ClipInfo probe(const std::filesystem::path& clip) const;

    /// Writes "spk_<name>.wav" ("/" in the name as "_") into `folder`, which
    /// must exist: the track's channel of the clip, else its own file or the
    /// clip mixed down. Throws TranscribeError (ffmpegNotFound, extractionFailed).
    std::filesystem::path extract(const SpeakerTrack& track, const std::filesystem::path& clip,
                                  const std::filesystem::path& folder) const;

    /// Writes the clip's whole sound mixed down as "mix.wav" into `folder`,
    /// creating it first.
    std::filesystem::path extractMix(const std::filesystem::path& clip,
                                     const std::filesystem::path& folder) const;

private:
    FFmpegLocator ff_;
};

} // namespace DITKit
