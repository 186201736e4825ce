#pragma once

#include "DITKit/Sync/AudioClip.h"
#include "DITKit/Sync/BWFError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// Reads a sound recorder's Broadcast-WAV file into an AudioClip: its time
/// of day from the bext time reference, its length from the data chunk and
/// the take's scene, take, tape, note and track names from iXML.
class BWFReader {
public:
    using BWFError = DITKit::BWFError;

    /// The fields taken from one iXML document.
    struct IXML {
        std::optional<std::string> scene;
        std::optional<std::string> take;
        std::optional<std::string> tape;
        std::optional<std::string> note;
        std::vector<std::string> tracks;

        friend bool operator==(const IXML&, const IXML&) = default;
    };

    /// Damaged or missing chunks do not fail the read: without fmt the rate
    /// is 48000, without bext the start is 0 and the file has no time
    /// reference, without data (or with a block align of 0) the length is 0;
    /// a data chunk longer than the file counts what the file holds, and an
    /// iXML chunk above 1 MiB is skipped. A later chunk of a kind replaces an
    /// earlier one. Throws BWFError::notRIFF, or FileSystemError.
    AudioClip read(const std::filesystem::path& file) const;

    /// The first SCENE, TAKE, TAPE and NOTE element anywhere in the text and
    /// every NAME element in document order, their contents trimmed of white
    /// space and taken verbatim (character references stay as written); an
    /// empty content counts as absent. Tag names match without regard to
    /// case; a tag with attributes is no match. Never fails.
    static IXML parseIXML(std::string_view text);
};

} // namespace DITKit
