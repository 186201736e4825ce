#pragma once

#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// One transcode recipe: the codec arguments ffmpeg gets and the container
/// the output is written in. The built-in presets are the only ones made.
struct TranscodePreset {
    /// Stable key; also the preset's identity in the menu.
    std::string id;
    /// The menu name, also printed in the report.
    std::string name;
    /// The editing system the output is meant for; the menu groups by it.
    std::string editor;
    /// The output file's extension without the dot ("mov" or "mp4").
    std::string container;
    std::vector<std::string> videoArgs;
    std::vector<std::string> audioArgs;
    /// The value after "-pix_fmt"; absent gives no pixel-format argument.
    std::optional<std::string> pixelFormat;

    friend bool operator==(const TranscodePreset&, const TranscodePreset&) = default;

    static const TranscodePreset proResProxy;
    static const TranscodePreset proRes422;
    static const TranscodePreset proRes422HQ;
    static const TranscodePreset dnxhrLB;
    static const TranscodePreset dnxhrHQ;
    static const TranscodePreset h264Review;

    /// The six presets in menu order.
    static const std::vector<TranscodePreset>& all();
};

} // namespace DITKit
