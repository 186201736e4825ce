#include "brenlo-app/Core/Sync/SyncedClipMux.h"

#include "DITKit/Models/UniqueOutputURL.h"
#include "DITKit/Support/NumberText.h"

namespace brenlo_app {
namespace {

/// Removes the claimed file of a clip that failed when ffmpeg wrote nothing
/// into it, so that no empty "synced" clip is left; what ffmpeg did write
/// stays where it is.
void releaseUnwritten(const std::filesystem::path& destination) {
    std::error_code error;
    if (std::filesystem::file_size(destination, error) == 0 && !error) {
        std::filesystem::remove(destination, error);
    }
}

} // namespace

std::vector<DITKit::SyncGroup>
SyncedClipMux::keptGroups(const std::vector<DITKit::SyncGroup>& groups) {
    std::vector<DITKit::SyncGroup> kept;
    for (const auto& group : groups) {
        if (const auto* best = group.best(); best && best->audioOffset >= 0) {
            kept.push_back(group);
        }
    }
    return kept;
}

std::string SyncedClipMux::offsetText(double seconds) {
    std::string text = DITKit::formatShortest(seconds);
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::vector<std::string> SyncedClipMux::arguments(const std::filesystem::path& clip, double offset,
                                                  const std::filesystem::path& sound,
                                                  const std::filesystem::path& destination) {
    return {"-y",
            "-v",
            "error",
            "-i",
            clip.string(),
            "-ss",
            offsetText(offset),
            "-i",
            sound.string(),
            "-map",
            "0:v",
            "-map",
            "1:a",
            "-c:v",
            "copy",
            "-c:a",
            "pcm_s16le",
            "-shortest",
            destination.string()};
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
        const auto* best = group.best();
        if (const auto destination = claimDestination(folder, group.video.url)) {
            DITKit::ProcessRequest request;
            request.executable = ffmpeg;
            request.arguments =
                arguments(group.video.url, best->audioOffset, best->clip.url, *destination);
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
                releaseUnwritten(*destination);
            }
        }
        progress(static_cast<int>(index) + 1);
    }
    return tally;
}

} // namespace brenlo_app
