#pragma once

#include "DITKit/Tools/FFmpegLocator.h"
#include "DITKit/Vision/Image.h"

#include <filesystem>
#include <optional>
#include <string>

namespace DITKit {

/// One still frame of a clip, cut out by ffmpeg as a JPEG.
class FrameGrabber {
public:
    explicit FrameGrabber(FFmpegLocator locator = FFmpegLocator());

    bool isAvailable() const { return ff_.isAvailable(); }

    /// Writes "frame_<milliseconds>.jpg" into `folder` (created as needed),
    /// replacing a grab of the same millisecond. Throws
    /// TranscribeError::ffmpegNotFound, TranscribeError::extractionFailed
    /// ("frame grab at <s>s failed"), or the file system's or launch's error.
    std::filesystem::path grabFile(const std::filesystem::path& clip, double seconds,
                                   const std::filesystem::path& folder) const;

    /// `grabFile` and `loadImage` in one: the decoded frame, or absent when
    /// either step fails (the picture analyses count such a frame as missing).
    std::optional<Image> grabImage(const std::filesystem::path& clip, double seconds,
                                   const std::filesystem::path& folder) const;

    /// The file's first picture, decoded; absent when it cannot be.
    static std::optional<Image> loadImage(const std::filesystem::path& file);

    /// The time as ffmpeg's -ss reads it: the shortest fixed-notation text
    /// that reads back as the same number, with a digit after the point
    /// ("12.5", "3.0", "0.0005"), never an exponent.
    static std::string secondsText(double seconds);

private:
    FFmpegLocator ff_;
};

} // namespace DITKit
