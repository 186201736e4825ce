/*
 * Finds who spoke when by writing an embedded Python script to a scratch file, running it on a WAV
 * and turning the segments it prints into numbered turns. The interpreter, the models and the WAV
 * are checked first, so each of them, when missing, gets its own error before a process starts.
 * Standard output carries the segments to parseTurns, while standard error goes to a scratch log
 * that serves only to explain a failure.
 */
#include "DITKit/Diarize/Diarizer.h"

#include "DITKit/Diarize/DiarizeError.h"
#include "DITKit/Support/FileReader.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/OutputTail.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Support/Unicode.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace DITKit {
namespace {

/// The end of the script's log that a failure quotes.
constexpr std::size_t errorTailCharacters = 400;

// Splits at spaces only, and a run of spaces yields no empty field: "0.5  1.2 3" gives three
// fields. The views point into `line`, whose text must outlive them.
std::vector<std::string_view> fieldsBetweenBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < line.size();) {
        auto blank = line.find(' ', at);
        if (blank == std::string_view::npos) {
            blank = line.size();
        }
        if (blank > at) {
            fields.push_back(line.substr(at, blank - at));
        }
        // Without a further space, `blank` is the line's size, so this step goes past the end and
        // stops the loop.
        at = blank + 1;
    }
    return fields;
}

} // namespace

// The argument order is shared with run and the printed format with parseTurns, so a change here
// needs the same change there. Dividing by 32768 maps 16-bit samples to the range from -1 to just
// below 1. The script reads the frames without looking at the WAV's rate, width or channels, so
// the caller must keep to the required format.
const std::string_view Diarizer::helperSource = R"(import sys, wave
import numpy as np
import sherpa_onnx

segmentation, embedding, audio = sys.argv[1], sys.argv[2], sys.argv[3]
threshold, clusters = float(sys.argv[4]), int(sys.argv[5])
config = sherpa_onnx.OfflineSpeakerDiarizationConfig(
    segmentation=sherpa_onnx.OfflineSpeakerSegmentationModelConfig(
        pyannote=sherpa_onnx.OfflineSpeakerSegmentationPyannoteModelConfig(model=segmentation)),
    embedding=sherpa_onnx.SpeakerEmbeddingExtractorConfig(model=embedding),
    clustering=sherpa_onnx.FastClusteringConfig(num_clusters=clusters, threshold=threshold),
    min_duration_on=0.3,
    min_duration_off=0.5,
)
diarization = sherpa_onnx.OfflineSpeakerDiarization(config)
with wave.open(audio) as f:
    frames = f.readframes(f.getnframes())
samples = np.frombuffer(frames, dtype=np.int16).astype(np.float32) / 32768.0
for s in diarization.process(samples).sort_by_start_time():
    print("%.3f %.3f %d" % (s.start, s.end, s.speaker))
)";

std::vector<DiarizedTurn> Diarizer::parseTurns(std::string_view output) {
    struct Line {
        double start, end;
        std::int64_t cluster;
    };
    std::vector<Line> lines;
    for (auto line : nonEmptyLines(output)) {
        const auto fields = fieldsBetweenBlanks(line);
        if (fields.size() != 3) {
            continue;
        }
        const auto start = parseDouble(fields[0]);
        const auto end = parseDouble(fields[1]);
        const auto cluster = parseInt64(fields[2]);
        // Not-a-number would leave the sort without an order.
        if (start && end && cluster && std::isfinite(*start) && std::isfinite(*end)) {
            lines.push_back({*start, *end, *cluster});
        }
    }
    // Stable, so segments with the same start keep the order in which they were printed, and the
    // speaker numbers below come out the same each time.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.start < b.start; });

    std::map<std::int64_t, std::size_t> speakerNumbers;
    std::vector<DiarizedTurn> turns;
    for (const auto& line : lines) {
        // The size is read before the insertion, so the first cluster gets 1, and a cluster seen
        // before keeps its number. With "2.0 3.0 0" and "0.5 1.5 4", the sort puts cluster 4
        // first: it becomes "Speaker 1" and cluster 0 "Speaker 2".
        const auto [entry, added] =
            speakerNumbers.try_emplace(line.cluster, speakerNumbers.size() + 1);
        turns.push_back({line.start, line.end, "Speaker " + std::to_string(entry->second)});
    }
    return turns;
}

std::vector<DiarizedTurn> Diarizer::run(const std::filesystem::path& wav,
                                        const DiarizationOptions& options) const {
    const auto python = DiarizationModels::python();
    if (!python) {
        throw DiarizeError::pythonNotFound();
    }
    if (!DiarizationModels::modelsPresent()) {
        throw DiarizeError::modelsMissing();
    }
    // With an error code the check does not throw; a path that cannot be examined counts as not
    // found.
    std::error_code error;
    if (!std::filesystem::exists(wav, error)) {
        throw DiarizeError::inputNotFound(wav);
    }

    const auto script = ScratchItem::adopt(scratchPath("ravuvovu-reda-", ".py"));
    replaceFileDurably(script.path(), helperSource);
    const auto log = ScratchFile::create("ravuvovu-reda-", ".log");

    ProcessRequest request;
    request.executable = *python;
    // In the order in which the script reads sys.argv[1] to sys.argv[5], after its own path.
    request.arguments = {script.path().string(),
                         DiarizationModels::segmentation().string(),
                         DiarizationModels::embedding().string(),
                         wav.string(),
                         formatShortest(options.threshold),
                         options.numSpeakers ? std::to_string(*options.numSpeakers) : "-1"};
    request.standardOutput = ProcessOutput::capture();
    request.standardError = ProcessOutput::file(log.path());
    auto result = runProcess(request);

    // A log that cannot be read counts as empty, so the failure is still reported by its status or
    // signal.
    const auto logText = utf8TextOrEmpty(readWholeFileIfPossible(log.path()).value_or(""));
    // The exit alone decides success: warnings in the log are ignored, and a run that prints no
    // segment returns an empty list.
    if (result.succeeded()) {
        return parseTurns(utf8TextOrEmpty(std::move(result.standardOutput)));
    }
    // Tested before the exit status, since a failed import also ends Python with an ordinary
    // failing status. The last line of the traceback names the missing module, which may be numpy
    // as well as sherpa_onnx.
    if (logText.find("ModuleNotFoundError") != std::string::npos ||
        logText.find("No module named") != std::string::npos) {
        throw DiarizeError::sherpaNotInstalled(lastLines(logText, 1));
    }
    const auto tail = lastCharacters(logText, errorTailCharacters);
    // Here `status` holds the signal's number, not an exit status.
    if (result.endedBySignal) {
        throw DiarizeError::endedBySignal(result.status, tail);
    }
    throw DiarizeError::failed(result.status, tail);
}

} // namespace DITKit
