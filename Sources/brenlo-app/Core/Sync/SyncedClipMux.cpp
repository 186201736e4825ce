#include "brenlo-app/Core/Sync/SyncedClipMux.h"

#include "DITKit/Models/UniqueOutputURL.h"
#include "DITKit/Support/NumberText.h"

#include <cmath>

namespace brenlo_app {

std::vector<DITKit::SyncGroup>
SyncedClipMux::keptGroups(const std::vector<DITKit::SyncGroup>& groups) {
    std::vector<DITKit::SyncGroup> kept;
    for (const auto& group : groups) {
        if (const auto* best = group.best(); best && std::isfinite(best->audioOffset)) {
            kept.push_back(group);
        }
    }
    return kept;
}

std::string SyncedClipMux::offsetText(double seconds) {
    std::string text = DITKit::formatShortest(seconds);
    // A whole number comes without a point: 12 gives "12" and leaves as "12.0".
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::vector<std::string> SyncedClipMux::arguments(const DITKit::VideoClip& clip,
                                                  const DITKit::SyncGroup::Match& match,
                                                  const std::filesystem::path& destination) {
    std::vector<std::string> arguments{"-y", "-v", "error", "-i", clip.url.string()};
    // Silence after the sound, so that the picture is never cut short; the
    // whole is cut at the picture's end by "-t".
    std::string sound = "apad";
    if (match.audioOffset >= 0) {
        arguments.insert(arguments.end(), {"-ss", offsetText(match.audioOffset)});
    } else {
        // Silence before a sound that started after the picture, counted in
        // the sound's own samples.
        const auto delay = std::llround(-match.audioOffset * match.clip.sampleRate);
        sound = "adelay=delays=" + std::to_string(delay) + "S:all=1," + sound;
    }
    arguments.insert(arguments.end(), {"-i", match.clip.url.string(), "-map", "0:v", "-map", "1:a",
                                       "-c:v", "copy", "-c:a", "pcm_s16le", "-af", sound, "-t",
                                       offsetText(clip.duration), destination.string()});
    return arguments;
}

std::optional<std::filesystem::path>
SyncedClipMux::claimDestination(const std::filesystem::path& folder,
                                const std::filesystem::path& clip) {
    try {
        return DITKit::claimUniqueOutput(folder / (clip.stem().string() + "_synced.mov"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SyncedClipMux::Tally SyncedClipMux::run(const std::vector<DITKit::SyncGroup>& groups,
                                        const std::filesystem::path& folder,
                                        const std::filesystem::path& ffmpeg,
                                        const std::function<void(int)>& progress,
                                        const Runner& runner,
                                        const std::function<bool()>& isCancelled) {
    const auto kept = keptGroups(groups);
    Tally tally{0, static_cast<int>(kept.size())};
    for (std::size_t index = 0; index < kept.size(); ++index) {
        if (isCancelled && isCancelled()) {
            break;
        }
        const auto& group = kept[index];
        const auto& best = *group.best();
        // ffmpeg would write a clip with neither picture nor sound.
        if (!(best.clip.duration > 0)) {
            ++tally.silent;
        } else if (const auto destination = claimDestination(folder, group.video.url)) {
            DITKit::ProcessRequest request;
            request.executable = ffmpeg;
            request.arguments = arguments(group.video, best, *destination);
            // The tool's words are not shown: only its exit status counts.
            request.standardOutput = DITKit::ProcessOutput::discard();
            request.standardError = DITKit::ProcessOutput::discard();
            request.isCancelled = isCancelled;
            bool written = false;
            try {
                written = runner(request).succeeded();
            } catch (const std::exception&) {
                // ffmpeg could not be started: this clip failed, the next may not.
            }
            if (written) {
                ++tally.written;
            } else {
                ++tally.failed;
                // The name was claimed by this mux: what ffmpeg left under it
                // is a cut-short clip, never a synced one.
                std::error_code error;
                std::filesystem::remove(*destination, error);
            }
        } else {
            ++tally.uncreated;
        }
        progress(static_cast<int>(index) + 1);
    }
    return tally;
}

} // namespace brenlo_app
