#pragma once

#include "DITKit/Diarize/DiarizedTurn.h"
#include "DITKit/TranscriptPipeline/TranscribeProgress.h"
#include "DITKit/TranscriptPipeline/TranscribeRequest.h"
#include "DITKit/TranscriptPipeline/Transcript.h"
#include "DITKit/Vision/PictureDetector.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DITKit {

/// The Transcript mode's engine: one clip's dialogue turned into a
/// speaker-labelled, timecoded transcript and written as a Word document
/// named after the clip. Speakers come from the request's tracks (each
/// extracted and transcribed on its own) or from the automatic speaker
/// separation (one mix-down, transcribed once, each line given to the turn
/// it overlaps most).
class TranscriptBuilder {
public:
    struct Result {
        Transcript transcript;
        /// The output folder's "<clip name>_transcript.docx".
        std::filesystem::path document;
    };

    /// Asked before each speaker track, after the speaker separation, before
    /// each appearance sample and every 100 ms while the speech tool runs;
    /// may be called from any thread. The picture analyses (people count,
    /// slate, appearance) share `detector`: OpenCV and Tesseract by default.
    explicit TranscriptBuilder(std::function<bool()> isCancelled = {},
                               std::shared_ptr<PictureDetector> detector = {});

    std::function<bool()> isCancelled;

    /// The speech tool, a default model and ffmpeg are found.
    bool isAvailable() const;
    bool isDiarizationAvailable() const;

    /// Blocks until the document is written, reporting each phase through
    /// `progress` on the calling thread. Throws TranscribeError, DiarizeError,
    /// or the file system's and the launch's errors; a cancel during the
    /// appearance sampling still writes the document and succeeds.
    Result run(const TranscribeRequest& request,
               const std::function<void(const TranscribeProgress&)>& progress);

    /// The tracks' lines in one list, by start; equal starts by speaker
    /// (code points after canonical composition), then in the given order.
    static std::vector<TranscriptSegment>
    merge(const std::vector<std::vector<TranscriptSegment>>& tracks);

    /// Each line under the turn it overlaps longest, or, overlapping none,
    /// the turn nearest its middle (the first turn on a tie).
    static std::vector<TranscriptSegment> assign(std::vector<TranscriptSegment> lines,
                                                 const std::vector<DiarizedTurn>& turns);

    /// The turns' speakers, each once, in order of first appearance.
    static std::vector<std::string> orderedSpeakers(const std::vector<DiarizedTurn>& turns);

private:
    std::shared_ptr<PictureDetector> detector_;
};

} // namespace DITKit
