#pragma once

#include "DITKit/Vision/FrameGrabber.h"
#include "DITKit/Vision/SlateInfo.h"
#include "DITKit/Vision/VisionAnalyzer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace DITKit {

/// Reads the clapperboard from the head of a clip: a few frames, each read
/// as text lines, the frame with the most slate fields kept.
class SlateReader {
public:
    explicit SlateReader(FrameGrabber grabber = FrameGrabber(),
                         VisionAnalyzer vision = VisionAnalyzer());

    bool isAvailable() const { return grabber_.isAvailable(); }

    /// Samples `samples` frames (at least one) evenly over the first
    /// `headSeconds`, asking `isCancelled` before each; frames that cannot be
    /// grabbed, decoded or read are skipped. Nothing when no frame held a
    /// field. Throws TranscribeError::ffmpegNotFound, or the file system's
    /// error when the scratch folder cannot be made.
    std::optional<SlateInfo> read(const std::filesystem::path& clip, double headSeconds,
                                  std::int64_t samples,
                                  const std::function<bool()>& isCancelled) const;

private:
    FrameGrabber grabber_;
    VisionAnalyzer vision_;
};

} // namespace DITKit
