#pragma once

#include <optional>
#include <string>

namespace DITKit {

/// The state of one running transcode, as ffmpeg reports it.
struct TranscodeProgress {
    /// currentSeconds over totalSeconds, at most 1; 0 without a total.
    double fractionComplete = 0;
    /// Seconds of output written so far.
    double currentSeconds = 0;
    /// The input's probed duration; 0 when probing failed.
    double totalSeconds = 0;
    /// The encoding rate in frames per second.
    std::optional<double> fps;
    /// ffmpeg's speed figure as it writes it ("1.53x").
    std::optional<std::string> speed;

    friend bool operator==(const TranscodeProgress&, const TranscodeProgress&) = default;
};

} // namespace DITKit
