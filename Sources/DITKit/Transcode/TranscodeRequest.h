#pragma once

#include "DITKit/Transcode/LUT.h"
#include "DITKit/Transcode/TranscodePreset.h"

#include <filesystem>
#include <optional>

namespace DITKit {

/// The job for one clip. A batch is one request per clip, all with the same
/// preset, look and size.
struct TranscodeRequest {
    std::filesystem::path input;
    /// Created with its parents when the job runs.
    std::filesystem::path outputDirectory;
    TranscodePreset preset;
    /// Applied before the scale; absent applies none.
    std::optional<LUT> lut;
    /// The output's long edge in pixels; absent keeps the source size.
    std::optional<int> scaleLongEdge;

    /// The planned output: the input's name without its last extension, "."
    /// and the preset's container, in the output folder. The disk is not
    /// consulted; the transcoder writes the first free variant of it.
    std::filesystem::path outputURL() const;
};

} // namespace DITKit
