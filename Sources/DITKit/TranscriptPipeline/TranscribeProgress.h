#pragma once

#include "DITKit/Support/EnumTexts.h"

#include <cstdint>
#include <optional>
#include <string>

namespace DITKit {

/// One progress report of the transcription pipeline.
struct TranscribeProgress {
    enum class Phase {
        probing,
        countingPeople,
        diarizing,
        extracting,
        transcribing,
        slate,
        appearance,
        merging,
        writing,
        done
    };

    Phase phase = Phase::probing;
    /// The speaker being worked on, where there is one.
    std::optional<std::string> speaker;
    std::int64_t speakersDone = 0;
    std::int64_t totalSpeakers = 0;

    friend bool operator==(const TranscribeProgress&, const TranscribeProgress&) = default;
};

/// Each phase's text is its case name.
template <>
struct EnumTexts<TranscribeProgress::Phase> {
    static constexpr std::array<CaseText, 10> texts{
        "probing", "countingPeople", "diarizing", "extracting", "transcribing",
        "slate",   "appearance",     "merging",   "writing",    "done"};
};

} // namespace DITKit
