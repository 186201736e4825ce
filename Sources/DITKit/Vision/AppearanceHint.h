#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace DITKit {

/// How one speaker appeared at one sampled moment.
struct AppearanceHint {
    std::string speaker;
    /// The formatted time-of-day timecode of the sampled frame.
    std::string atTimecode;
    std::int64_t peopleCount = 0;
    std::int64_t faceCount = 0;
    /// A colour name from `ColorNamer`.
    std::optional<std::string> clothingColor;

    /// "person in navy (2 faces on camera)", "person on camera",
    /// "no person on camera at this moment", …
    std::string note() const {
        if (peopleCount < 1 && faceCount < 1) {
            return "no person on camera at this moment";
        }
        std::string text = clothingColor ? "person in " + *clothingColor : "person on camera";
        if (faceCount >= 2) {
            text += " (" + std::to_string(faceCount) + " faces on camera)";
        } else if (peopleCount >= 2) {
            text += " (" + std::to_string(peopleCount) + " on camera)";
        }
        return text;
    }

    friend bool operator==(const AppearanceHint&, const AppearanceHint&) = default;
};

} // namespace DITKit
