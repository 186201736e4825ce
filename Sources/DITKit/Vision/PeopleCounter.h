#pragma once

#include "DITKit/Vision/FrameGrabber.h"
#include "DITKit/Vision/VisionAnalyzer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace DITKit {

/// Estimates how many people are on camera from frames sampled evenly over
/// the whole clip. Best-effort: it returns nothing rather than fail.
class PeopleCounter {
public:
    struct Estimate {
        std::int64_t count = 0;
        /// People seen in one frame → how many sampled frames showed that many.
        std::map<std::int64_t, std::int64_t> histogram;

        friend bool operator==(const Estimate&, const Estimate&) = default;
    };

    explicit PeopleCounter(FrameGrabber grabber = FrameGrabber(),
                           VisionAnalyzer vision = VisionAnalyzer());

    bool isAvailable() const { return grabber_.isAvailable(); }

    /// Samples `samples` frames (at least one), asking `isCancelled` before
    /// each; a cancel keeps what the frames so far support.
    std::optional<Estimate> estimate(const std::filesystem::path& clip, std::int64_t samples,
                                     std::int64_t minFrames,
                                     const std::function<bool()>& isCancelled) const;

    /// The largest head count seen in at least `minFrames` frames, else the
    /// largest seen at all; absent when no frame showed anybody.
    static std::optional<std::int64_t> decide(const std::map<std::int64_t, std::int64_t>& histogram,
                                              std::int64_t minFrames);

private:
    FrameGrabber grabber_;
    VisionAnalyzer vision_;
};

} // namespace DITKit
