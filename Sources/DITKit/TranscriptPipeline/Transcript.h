#pragma once

#include "DITKit/Timecode/Timecode.h"
#include "DITKit/Transcribe/TranscriptSegment.h"
#include "DITKit/Vision/AppearanceHint.h"
#include "DITKit/Vision/SlateInfo.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// A finished transcript; the application builds a new one after corrections.
struct Transcript {
    /// The lines in document order.
    std::vector<TranscriptSegment> segments;
    /// The time-of-day timecode of the clip's first frame.
    Timecode startTimecode{0, FrameRate::fps24};
    /// The clip's own frame rate (the rows count at the start timecode's rate).
    FrameRate frameRate = FrameRate::fps24;
    /// The clip's file name with its extension.
    std::string sourceName;
    std::optional<SlateInfo> slate;
    /// One hint per speaker name, for the speakers a hint was found for.
    std::map<std::string, AppearanceHint> appearances;

    /// The time-of-day timecode at which `segment` starts, at the start
    /// timecode's rate; absent when it cannot be counted in 64 bits.
    std::optional<Timecode> timecode(const TranscriptSegment& segment) const noexcept {
        return startTimecode.adding(segment.startSeconds);
    }
};

} // namespace DITKit
