#pragma once

#include "DITKit/Recovery/MP4Box.h"
#include "DITKit/Recovery/MdatBytes.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace DITKit {

/// Rebuilds the movie index of a ProRes clip whose index was never written:
/// the frames are found by their headers in the damaged media data, the
/// bytes between them are taken as the interleaved PCM sound, and everything
/// that describes the tracks comes from a healthy reference clip of the same
/// camera and settings.
class MoovRebuilder {
public:
    /// The Apple ProRes sample-entry codes.
    static const std::set<std::string>& proResTypes();
    /// The uncompressed PCM sample-entry codes.
    static const std::set<std::string>& pcmTypes();

    /// What the rebuild needs of one reference track.
    struct TrackInfo {
        /// The track's node in the parsed reference index, shared with it.
        MP4Box::Pointer trak;
        /// The handler type ("vide", "soun"); empty when unreadable.
        std::string kind;
        /// The code of the first sample entry; empty when unreadable.
        std::string format;
        std::uint32_t mdhdTimescale = 0;
        /// The delta of the first time-to-sample entry; never below 1.
        std::uint32_t sttsDelta = 1;
        /// The constant sample size; 0 when sizes vary or are unknown.
        std::int64_t bytesPerFrame = 0;
    };

    struct Sample {
        std::int64_t offset;
        std::int64_t size;
        friend bool operator==(const Sample&, const Sample&) = default;
    };

    /// Where the media lies in the damaged payload; offsets count from its first byte.
    struct MdatIndex {
        std::vector<Sample> videoSamples;
        /// Runs of sound between frames, each a whole number of audio frames.
        std::vector<Sample> audioChunks;
        /// The end of the last frame or chunk: the payload bytes the output keeps.
        std::int64_t referencedEnd = 0;
        friend bool operator==(const MdatIndex&, const MdatIndex&) = default;
    };

    struct Stats {
        std::int64_t videoFrames = 0;
        double audioSeconds = 0;
        double durationSeconds = 0;
        /// Sound tracks of the reference left out of the rebuild: with two
        /// or more, the bytes between frames cannot be told apart by track.
        int soundTracksLeftOut = 0;

        /// "recovered N frames (X.Xs video, Y.Ys audio)", with a note when
        /// the sound was left out.
        std::string summary() const;
    };

    /// Writes `output`: an ftyp, a 64-bit mdat holding the damaged media
    /// bytes unchanged and the reference's index with regenerated sample
    /// tables. Nothing is written before both inputs are read and the index
    /// is patched. Throws RecoveryError, or FileSystemError from the file system.
    Stats rebuild(const std::filesystem::path& damaged, const std::filesystem::path& reference,
                  const std::filesystem::path& output) const;

    /// One TrackInfo per usable trak of a parsed moov, in box order.
    static std::vector<TrackInfo> describe(const MP4Box& moov);

    /// Finds the ProRes frames and the sound between them. The first
    /// `leadingOtherBytes` of the payload belong to another track (a
    /// timecode sample written before the first frame) and are never sound.
    static MdatIndex indexMdat(const MdatBytes& payload, std::int64_t bytesPerAudioFrame,
                               std::int64_t leadingOtherBytes);
};

} // namespace DITKit
