#pragma once

#include "DITKit/Diarize/DiarizationModels.h"
#include "DITKit/Diarize/DiarizationOptions.h"
#include "DITKit/Diarize/DiarizedTurn.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace DITKit {

/// Who spoke when: runs a short script of ours with an outside Python 3 that
/// has the sherpa-onnx package and numpy, against the two model files.
class Diarizer {
public:
    /// The script: arguments segmentation model, embedding model, WAV,
    /// threshold, cluster count (-1: the threshold decides); prints one
    /// "%.3f %.3f %d" line (start, end, cluster) per speech segment.
    static const std::string_view helperSource;

    bool isAvailable() const { return DiarizationModels::isAvailable(); }

    /// `wav` must be mono 16-bit PCM at 16 kHz. Blocks until the script ends
    /// (it cannot be interrupted). Throws DiarizeError, or the file system's
    /// and the launch's errors.
    std::vector<DiarizedTurn> run(const std::filesystem::path& wav,
                                  const DiarizationOptions& options) const;

    /// The script's lines as turns sorted by start, speakers numbered from 1
    /// by first appearance; lines of any other shape are skipped.
    static std::vector<DiarizedTurn> parseTurns(std::string_view output);
};

} // namespace DITKit
