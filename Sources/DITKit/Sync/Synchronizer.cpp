#include "DITKit/Sync/Synchronizer.h"

#include "DITKit/Sync/CountingRate.h"
#include "DITKit/Sync/OverlapIndex.h"

#include <algorithm>
#include <cmath>

namespace DITKit {

SyncResult Synchronizer::match(const std::vector<VideoClip>& videos,
                               const std::vector<AudioClip>& audios, double minOverlap) {
    std::vector<OverlapIndex::Span> spans;
    spans.reserve(audios.size());
    for (const auto& audio : audios) {
        spans.push_back({audio.startSeconds, audio.endSeconds()});
    }
    const OverlapIndex index(spans);

    SyncResult result;
    std::vector<bool> matched(audios.size(), false);
    for (const auto& video : videos) {
        const double start = video.startSeconds;
        const double end = video.endSeconds();
        SyncGroup group{video, {}};
        for (const auto position : index.candidates(start, end, minOverlap)) {
            const auto& audio = audios[position];
            const double overlap =
                std::min(audio.endSeconds(), end) - std::max(start, audio.startSeconds);
            if (!(overlap >= minOverlap)) {
                continue;
            }
            double coverage = video.duration > 0 ? std::min(overlap / video.duration, 1.0) : 0.0;
            if (std::isnan(coverage)) {
                coverage = 0; // an infinite overlap of an infinite clip
            }
            group.audio.push_back({audio, start - audio.startSeconds, coverage});
            matched[position] = true;
        }
        std::stable_sort(group.audio.begin(), group.audio.end(),
                         [](const SyncGroup::Match& a, const SyncGroup::Match& b) {
                             return a.coverage > b.coverage;
                         });
        result.groups.push_back(std::move(group));
    }
    for (std::size_t position = 0; position < audios.size(); ++position) {
        if (!matched[position]) {
            result.unmatchedAudio.push_back(audios[position]);
        }
    }
    return result;
}

double Synchronizer::secondsOfDay(const Timecode& timecode) {
    return static_cast<double>(timecode.frameNumber) / countingRate(timecode.rate).real();
}

} // namespace DITKit
