/*
 * Samples a clip at even intervals, counts the people in each decoded frame and settles on one
 * number from the resulting histogram. Frames that cannot be had are left out instead of counting
 * as empty ones. An estimate therefore needs at least one decoded frame with somebody in it.
 */
#include "DITKit/Vision/PeopleCounter.h"

#include "DITKit/Support/Scratch.h"
#include "DITKit/Transcode/Transcoder.h"
#include "DITKit/Vision/SampleTimes.h"

#include <exception>

namespace DITKit {

PeopleCounter::PeopleCounter(FrameGrabber grabber, VisionAnalyzer vision)
    : grabber_(std::move(grabber)), vision_(std::move(vision)) {}

std::optional<std::int64_t>
PeopleCounter::decide(const std::map<std::int64_t, std::int64_t>& histogram,
                      std::int64_t minFrames) {
    std::optional<std::int64_t> trusted;
    std::optional<std::int64_t> seen;
    // The map runs in ascending order, so the last assignment holds the largest count. With 1:20,
    // 2:6, 3:1 and minFrames 3 the answer is 2, as the lone 3 lacks support; with minFrames 30 it
    // falls back to 3.
    for (const auto& [people, frames] : histogram) {
        if (people >= 1) {
            seen = people;
            if (frames >= minFrames) {
                trusted = people;
            }
        }
    }
    return trusted ? trusted : seen;
}

std::optional<PeopleCounter::Estimate>
PeopleCounter::estimate(const std::filesystem::path& clip, std::int64_t samples,
                        std::int64_t minFrames, const std::function<bool()>& isCancelled) const {
    if (!grabber_.isAvailable()) {
        return std::nullopt;
    }
    double duration = 0;
    try {
        duration = Transcoder().probeDuration(clip);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Written as a negation so that not-a-number is turned away as well.
    if (!(duration > 0)) {
        return std::nullopt;
    }

    const auto folder = ScratchItem::adopt(scratchPath("ruroriva-dorar-"));
    std::error_code ignored; // the grab creates it again, or fails
    std::filesystem::create_directories(folder.path(), ignored);

    Estimate estimate;
    for (const double time : evenSampleTimes(duration, samples)) {
        if (isCancelled && isCancelled()) {
            break;
        }
        if (const auto frame = grabber_.grabImage(clip, time, folder.path())) {
            ++estimate.histogram[vision_.peopleInFrame(*frame)];
        }
    }
    if (estimate.histogram.empty()) {
        return std::nullopt;
    }
    // Absent when the decoded frames all showed nobody, since a count of 0 is never chosen.
    const auto count = decide(estimate.histogram, minFrames);
    if (!count) {
        return std::nullopt;
    }
    estimate.count = *count;
    return estimate;
}

} // namespace DITKit
