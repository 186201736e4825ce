/*
 * Samples frames over the head of a clip, reads each one's text and parses it into a slate, and
 * returns the fullest slate. Each frame goes through one pass of the loop: grab, recognize, parse,
 * compare. A frame that gives nothing at one step is passed over, so one bad frame does not end
 * the read.
 */
#include "DITKit/Vision/SlateReader.h"

#include "DITKit/Support/Scratch.h"
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Vision/SampleTimes.h"
#include "DITKit/Vision/SlateParser.h"

namespace DITKit {

SlateReader::SlateReader(FrameGrabber grabber, VisionAnalyzer vision)
    : grabber_(std::move(grabber)), vision_(std::move(vision)) {}

std::optional<SlateInfo> SlateReader::read(const std::filesystem::path& clip, double headSeconds,
                                           std::int64_t samples,
                                           const std::function<bool()>& isCancelled) const {
    if (!grabber_.isAvailable()) {
        throw TranscribeError::ffmpegNotFound();
    }
    const auto folder = ScratchFolder::create("ridorozi-vovir-");
    std::optional<SlateInfo> best;
    for (const double time : evenSampleTimes(headSeconds, samples)) {
        // Stopping here still returns the best slate found so far.
        if (isCancelled && isCancelled()) {
            break;
        }
        const auto frame = grabber_.grabImage(clip, time, folder.path());
        if (!frame) {
            continue;
        }
        const auto lines = vision_.recognizeText(*frame);
        if (lines.empty()) {
            continue;
        }
        // Slates of 2, 4 and 4 fields, in that order, leave the second one in `best`.
        auto slate = SlateParser::parse(lines);
        // On a tie the earlier frame stays.
        if (!slate.isEmpty() && (!best || slate.fieldCount() > best->fieldCount())) {
            best = std::move(slate);
        }
    }
    return best;
}

} // namespace DITKit
