#pragma once

#include "DITKit/Timecode/Timecode.h"
#include "DITKit/Transcribe/TranscriptSegment.h"
#include "DITKit/Vision/AppearanceHint.h"
#include "DITKit/Vision/FrameGrabber.h"
#include "DITKit/Vision/VisionAnalyzer.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// How a speaker looks on camera: one frame in the middle of the speaker's
/// longest line. Best-effort: it returns nothing rather than fail.
class AppearanceAnalyzer {
public:
    explicit AppearanceAnalyzer(FrameGrabber grabber = FrameGrabber(),
                                VisionAnalyzer vision = VisionAnalyzer());

    bool isAvailable() const { return grabber_.isAvailable(); }

    /// Nothing when the speaker has no line, ffmpeg is missing or
    /// `isCancelled` answers true; a hint with no one in it when the frame
    /// cannot be had.
    std::optional<AppearanceHint> analyze(const std::filesystem::path& clip,
                                          const std::string& speaker,
                                          const std::vector<TranscriptSegment>& segments,
                                          const Timecode& startTimecode,
                                          const std::function<bool()>& isCancelled) const;

private:
    FrameGrabber grabber_;
    VisionAnalyzer vision_;
};

} // namespace DITKit
