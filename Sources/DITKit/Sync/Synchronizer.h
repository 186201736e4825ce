#pragma once

#include "DITKit/Sync/SyncResult.h"
#include "DITKit/Timecode/Timecode.h"
#include "DITKit/Tools/FFmpegLocator.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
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

    /// A picture's size in pixels.
    struct Dimensions {
        std::int64_t width = 1920;
        std::int64_t height = 1080;

        friend bool operator==(const Dimensions&, const Dimensions&) = default;
    };

    /// "mov", "mp4", "mxf", "m4v", "avi", "mts", "r3d", "braw": a file whose
    /// extension, lower-cased, is one of these is a camera clip.
    static const std::set<std::string>& videoExtensions();
    /// "wav", "bwf": a sound file.
    static const std::set<std::string>& audioExtensions();

    /// Finds ffprobe with `locator`.
    explicit Synchronizer(FFmpegLocator locator = FFmpegLocator());

    /// Walks `directory` and everything below it (hidden files too, each
    /// folder's entries in code-point order of their names; AppleDouble
    /// "._" files and the entries a card scan ignores are passed over), reads every
    /// camera clip and sound file, sorts both by start time (equal starts
    /// keep the walk's order) and matches them with `minimumOverlap`. A file
    /// that cannot be read is left out without a word, and a folder that
    /// cannot be walked gives an empty result: the scan never fails.
    SyncResult scan(const std::filesystem::path& directory) const;

    /// A camera clip: its rate and start timecode (the clip probe), its
    /// length (the duration probe; 0 when there is none) and its picture
    /// size. A file ffprobe cannot read is still a clip: 24 fps, no timecode
    /// (midnight), no length and 1920 × 1080, so it matches nothing but is
    /// listed. Throws what the clip probe throws (TranscribeError::ffmpegNotFound
    /// without ffprobe).
    VideoClip readVideo(const std::filesystem::path& clip) const;

    /// A sound file, as BWFReader reads it; throws what that throws.
    static AudioClip readAudio(const std::filesystem::path& file);

    /// The first video stream's picture size as ffprobe reports it, or
    /// 1920 × 1080 when it cannot say. Never fails.
    Dimensions dimensions(const std::filesystem::path& clip) const;

    /// ffprobe's "WIDTHxHEIGHT" answer: exactly two decimal numbers between
    /// the "x"s, else 1920 × 1080.
    static Dimensions parseDimensions(std::string_view output);

    /// One group per clip (in the order of `videos`) with the sound files
    /// that overlap it by `minOverlap` or more, best coverage first (equal
    /// coverages in the order of `audios`), and the sound files that overlap
    /// nothing. A sound file may match several clips. A clip without a start
    /// timecode and a sound file without a time reference match nothing.
    static SyncResult match(const std::vector<VideoClip>& videos,
                            const std::vector<AudioClip>& audios, double minOverlap);

    /// The moment of the day a timecode stands for, in real seconds: its
    /// frame count over the rate's real frames per second. The sound side
    /// counts real seconds too (samples over the sample rate), so at 23.976
    /// a clip and a sound file both stamped 10:00:00:00 land on one moment.
    static double secondsOfDay(const Timecode& timecode);

private:
    FFmpegLocator locator_;
};

} // namespace DITKit
