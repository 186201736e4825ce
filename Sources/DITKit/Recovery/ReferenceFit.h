#pragma once

#include "DITKit/Recovery/MoovRebuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace DITKit {

class FileReader;

/// How a ProRes picture was recorded, as each frame's header carries it.
struct ProResPicture {
    int width = 0;
    int height = 0;
    bool fourFourFour = false;
    bool interlaced = false;
    /// The header's frame-rate code; 0 when the encoder left it unknown.
    int frameRateCode = 0;

    /// Read from a frame's first 22 bytes (size, "icpf", header); absent
    /// when they are not a ProRes frame header.
    static std::optional<ProResPicture> ofFrame(std::string_view frame);
    /// "1920×1080 ProRes HQ at 25 fps", the flavour named by `format` (a
    /// sample-entry code) or, without one, by the chroma format alone.
    std::string text(const std::string& format = {}) const;

    bool fits(const ProResPicture& other) const noexcept;
};

/// Where the first sample of a track lies in its file, from its chunk offsets.
std::optional<std::int64_t> firstSampleOffset(const MP4Box& trak);

/// Checks, before a rebuild, that the reference was recorded like the
/// damaged clip: its picture (size, interlacing, frame rate where both
/// headers name one) and its sound (bytes of sound per
/// frame, within a quarter). Throws RecoveryError::referenceMismatch naming
/// what differs.
void checkReferenceFits(const FileReader& reference, const MoovRebuilder::TrackInfo& video,
                        const MoovRebuilder::TrackInfo* audio, const ProResPicture& damaged,
                        const MoovRebuilder::MdatIndex& index);

/// The codec of media data that holds no ProRes frame, when the file names
/// it ("avc1", "hvc1") in its ftyp's brands or its first bytes read as one.
std::optional<std::string> otherVideoCodec(std::string_view ftypPayload,
                                           std::string_view payloadStart);

} // namespace DITKit
