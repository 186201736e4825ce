#pragma once

#include "DITKit/Tools/FFmpegLocator.h"
#include "DITKit/Transcode/TranscodeProgress.h"
#include "DITKit/Transcode/TranscodeRequest.h"
#include "DITKit/Transcode/TranscodeResult.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// Turns one TranscodeRequest into one output file by running ffmpeg, and
/// probes clip durations with ffprobe. Holds no state between runs.
class Transcoder {
public:
    using ProgressCallback = std::function<void(const TranscodeProgress&)>;

    /// Without a check the transcoder is never cancelled.
    explicit Transcoder(std::function<bool()> check = {});
    /// For tests: a locator with another environment and other folders.
    Transcoder(FFmpegLocator locator, std::function<bool()> check);

    /// Polled before every read of ffmpeg's progress output, on the thread
    /// that runs; true stops the run. Safe to back with a flag another
    /// thread sets.
    std::function<bool()> isCancelled;

    /// Whether ffmpeg can be found now.
    bool isFFmpegAvailable() const { return locator_.isAvailable(); }

    /// A path as one option value inside a filter graph. ffmpeg unquotes
    /// twice (the graph, then the filter's options), so the path is quoted
    /// for the options first (":" "\" "'" and white space at either end
    /// escaped) and the result quoted for the graph ("'" closed, escaped
    /// and reopened). Every path comes out as the file ffmpeg opens.
    static std::string filterQuote(std::string_view path);

    /// The video filters: the LUT, then the scale into an n by n box with
    /// even sides; absent when there is nothing to filter.
    static std::optional<std::string> filterChain(const std::optional<LUT>& lut,
                                                  std::optional<int> scaleLongEdge);

    /// ffmpeg's arguments (without the executable) for `request`, writing to
    /// `output`, or to the planned request.outputURL() when none is given:
    /// the first video stream and every audio stream of the clip.
    static std::vector<std::string>
    arguments(const TranscodeRequest& request,
              const std::optional<std::filesystem::path>& output = std::nullopt);

    /// The clip's duration in seconds as ffprobe reads it. Throws
    /// TranscodeError::ffmpegNotFound without ffprobe, probeFailed when its
    /// output is no number; a launch failure passes through. Every caller in
    /// the engine takes a failure as a duration of 0.
    double probeDuration(const std::filesystem::path& clip) const;

    /// One progress record from the latest value of every key ffmpeg wrote.
    static TranscodeProgress parseProgress(const std::map<std::string, std::string>& values,
                                           double totalSeconds);

    /// Runs the request on the calling thread, calling `progress` once per
    /// progress block ffmpeg writes. Never overwrites a file: the output is
    /// the first free variant of the planned name, claimed before ffmpeg
    /// starts, and removed again when the run fails or is cancelled. The
    /// duration probe runs beside ffmpeg.
    TranscodeResult run(const TranscodeRequest& request, const ProgressCallback& progress);

private:
    FFmpegLocator locator_;
};

} // namespace DITKit
