#pragma once

#include "DITKit/Timecode/Timecode.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace DITKit {

/// One camera clip on the day's time axis (seconds after midnight).
struct VideoClip {
    std::filesystem::path url;
    /// The start timecode's moment of the day in real seconds; 0 without
    /// one (such a clip matches no sound).
    double startSeconds = 0;
    /// Length in seconds; 0 when the probe gives none.
    double duration = 0;
    FrameRate frameRate = FrameRate::fps24;
    std::optional<Timecode> startTimecode;
    std::int64_t width = 0;
    std::int64_t height = 0;

    std::string name() const { return url.filename().string(); }
    double endSeconds() const { return startSeconds + duration; }

    friend bool operator==(const VideoClip&, const VideoClip&) = default;
};

} // namespace DITKit
