#pragma once

#include "DITKit/Diarize/DiarizationOptions.h"
#include "DITKit/Timecode/Timecode.h"
#include "DITKit/Transcribe/SpeakerTrack.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace DITKit {

/// One clip to transcribe.
struct TranscribeRequest {
    /// The clip: a movie or an audio file.
    std::filesystem::path input;
    /// The speakers in the order the user listed them; ignored when `diarize` is present.
    std::vector<SpeakerTrack> speakers;
    /// The folder that receives the Word document.
    std::filesystem::path outputDirectory;
    /// Replaces the clip's own start timecode when present.
    std::optional<Timecode> startTimecodeOverride;
    /// Read the clapperboard at the head of the clip.
    bool readSlate = false;
    /// Sample a frame per speaker and describe how the speaker looks on camera.
    bool appearanceHints = false;
    /// Present: find the speakers automatically; absent: one transcription per track.
    std::optional<DiarizationOptions> diarize;
    /// The speech-model file to use instead of the default one.
    std::optional<std::filesystem::path> modelOverride;
};

} // namespace DITKit
