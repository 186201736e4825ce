#pragma once

#include "DITKit/Timecode/Timecode.h"
#include "DITKit/Tools/FFmpegLocator.h"
#include "DITKit/Transcribe/SpeakerTrack.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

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
        /// The channel count of each audio stream, in stream order; empty
        /// without sound.
        std::vector<std::int64_t> audioStreamChannels;

        /// Channels of the first audio stream; 0 without one.
        std::int64_t audioChannels() const;
        std::int64_t audioStreams() const;
        /// Every channel of every audio stream: the channels a speaker track
        /// can be picked from, counted through the streams in order.
        std::int64_t totalAudioChannels() const;

        friend bool operator==(const ClipInfo&, const ClipInfo&) = default;
    };

    explicit AudioExtractor(FFmpegLocator locator = FFmpegLocator());

    /// Runs ffprobe a few times. A clip ffprobe cannot read gives the
    /// defaults; only a missing ffprobe throws (TranscribeError::ffmpegNotFound).
    ClipInfo probe(const std::filesystem::path& clip) const;

    /// Writes "spk_<name>.wav" ("/" in the name as "_") into `folder`, which
    /// must exist: the track's channel of the clip (counted through every
    /// audio stream in order), else its own file or the clip mixed down.
    /// Throws TranscribeError (ffmpegNotFound, extractionFailed).
    std::filesystem::path extract(const SpeakerTrack& track, const std::filesystem::path& clip,
                                  const std::filesystem::path& folder) const;

    /// Writes the clip's whole sound mixed down as "mix.wav" into `folder`,
    /// creating it first. A mix-down takes every channel of every audio
    /// stream, each weighed alike (none dropped, as a surround down-mix drops
    /// the fourth channel).
    std::filesystem::path extractMix(const std::filesystem::path& clip,
                                     const std::filesystem::path& folder) const;

private:
    /// The channel count of each audio stream of `file`, by ffprobe.
    std::vector<std::int64_t> streamChannels(const std::filesystem::path& file) const;

    FFmpegLocator ff_;
};

} // namespace DITKit
