#pragma once

#include <string>

namespace DITKit {

/// One transcribed line.
struct TranscriptSegment {
    /// A track's name, "Speaker N" from the speaker separation, one of
    /// `SpeechClassifier::nonSpeechLabels()`, or empty when nobody was assigned.
    std::string speaker;
    /// Seconds from the start of the clip (or of the separate recording).
    double startSeconds = 0;
    double endSeconds = 0;
    /// What was said, trimmed of surrounding white space.
    std::string text;

    friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;
};

} // namespace DITKit
