/*
 * Turns a speaker's transcript lines into a hint of how that speaker looks, judged from a single
 * frame. The line is chosen first, so that a missing speaker, a missing ffmpeg or a cancel ends
 * the call before a folder is made or a frame is cut. The middle of that line then gives both the
 * timecode text and the grab position.
 */
#include "DITKit/Vision/AppearanceAnalyzer.h"

#include "DITKit/Support/Scratch.h"

namespace DITKit {

AppearanceAnalyzer::AppearanceAnalyzer(FrameGrabber grabber, VisionAnalyzer vision)
    : grabber_(std::move(grabber)), vision_(std::move(vision)) {}

std::optional<AppearanceHint>
AppearanceAnalyzer::analyze(const std::filesystem::path& clip, const std::string& speaker,
                            const std::vector<TranscriptSegment>& segments,
                            const Timecode& startTimecode,
                            const std::function<bool()>& isCancelled) const {
    const TranscriptSegment* longest = nullptr;
    for (const auto& segment : segments) {
        // The strict comparison keeps the first listed of two equally long lines.
        if (segment.speaker == speaker &&
            (longest == nullptr || segment.endSeconds - segment.startSeconds >
                                       longest->endSeconds - longest->startSeconds)) {
            longest = &segment;
        }
    }
    if (longest == nullptr || !grabber_.isAvailable() || (isCancelled && isCancelled())) {
        return std::nullopt;
    }
    const double middle = (longest->startSeconds + longest->endSeconds) * 0.5;
    // A line from 4 to 10 s is sampled at 7 s: the grab takes that offset as it is, the hint gets
    // the start timecode moved on by it.
    const auto at = startTimecode.adding(middle);
    if (!at) {
        return std::nullopt;
    }
    AppearanceHint hint{speaker, at->formatted(), 0, 0, std::nullopt};

    const auto folder = ScratchItem::adopt(scratchPath("viravira-zavare-"));
    std::error_code ignored; // the grab creates it again, or fails
    std::filesystem::create_directories(folder.path(), ignored);
    if (const auto frame = grabber_.grabImage(clip, middle, folder.path())) {
        const auto people = vision_.analyzePeople(*frame);
        hint.peopleCount = people.count;
        hint.faceCount = people.faceCount;
        hint.clothingColor = people.clothingColor;
    }
    return hint;
}

} // namespace DITKit
