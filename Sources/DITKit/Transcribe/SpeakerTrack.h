#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace DITKit {

/// One speaker's audio source. With neither a channel nor a file, the clip's
/// whole audio mixed down to one channel is the speaker's source.
struct SpeakerTrack {
    /// The speaker's name as the transcript shows it.
    std::string name;
    /// The zero-based channel of the clip's first audio stream.
    std::optional<std::int64_t> channelIndex;
    /// A separate recording of this speaker; when present, `channelIndex` is ignored.
    std::optional<std::filesystem::path> fileURL;

    friend bool operator==(const SpeakerTrack&, const SpeakerTrack&) = default;
};

} // namespace DITKit
