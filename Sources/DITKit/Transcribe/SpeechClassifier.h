#pragma once

#include "DITKit/Transcribe/TranscriptSegment.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// Labels the transcribed lines that are music or a bracketed sound cue
/// rather than speech, so the speaker column shows "♪ Music" or "Sound".
struct SpeechClassifier {
    static constexpr std::string_view musicLabel = "\u266A Music";
    static constexpr std::string_view soundLabel = "Sound";

    /// The two pseudo-speakers; the screens treat them as nobody.
    static const std::set<std::string>& nonSpeechLabels();

    /// The label for a line's text, or absent when the line is speech.
    static std::optional<std::string> nonSpeechSpeaker(std::string_view text);

    /// The same lines in the same order, each non-speech line under its label.
    static std::vector<TranscriptSegment> relabel(std::vector<TranscriptSegment> segments);
};

} // namespace DITKit
