#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// One sound-recorder file on the day's time axis (seconds after midnight),
/// with what its iXML says about the take.
struct AudioClip {
    std::filesystem::path url;
    /// The first sample's moment of the day: the bext time reference over
    /// the sample rate; 0 without a usable bext chunk.
    double startSeconds = 0;
    /// The sample frames the data chunk holds over the sample rate: its
    /// declared size, or what the file holds of it when that is less.
    double duration = 0;
    double sampleRate = 48000;
    std::optional<std::string> scene;
    std::optional<std::string> take;
    /// The sound roll.
    std::optional<std::string> tape;
    std::optional<std::string> note;
    std::vector<std::string> trackNames;
    /// Channels from the fmt chunk; 0 without one.
    std::int64_t channels = 0;
    /// Whether the file carries a bext time reference. Without one its
    /// start is midnight only for want of a time, and it matches no clip.
    bool hasTimeReference = true;

    std::string name() const { return url.filename().string(); }
    double endSeconds() const { return startSeconds + duration; }

    friend bool operator==(const AudioClip&, const AudioClip&) = default;
};

} // namespace DITKit
