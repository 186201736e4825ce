/*
 * Builds the sound-sync report from a finished scan. The summary counts the clips, the synced ones
 * and the leftover sounds; the table then lists each video clip with its best match, followed by
 * the sounds that matched nothing. Small helpers format times, coverage and scene text, returning
 * empty text where there is nothing to show.
 */
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Sync/OffsetText.h"
#include "DITKit/Sync/SyncResult.h"

#include <chrono>

namespace DITKit {
namespace {

/// "sc 12A tk 3", either part alone, or empty.
std::string sceneAndTake(const AudioClip& sound) {
    std::string text;
    if (sound.scene) {
        text = "sc " + *sound.scene;
    }
    if (sound.take) {
        // The leading space is added when a scene comes before the take, so a take alone starts
        // with "tk".
        text += (text.empty() ? "tk " : " tk ") + *sound.take;
    }
    return text;
}

std::string twoDigits(std::int64_t value) {
    // A negative value gets no padding.
    std::string text = value >= 0 && value < 10 ? "0" : "";
    text += std::to_string(value);
    return text;
}

/// A moment of the day as "HH:MM:SS", to the nearest second; hours not
/// wrapped at 24. Empty for a moment beyond the 64-bit range.
std::string clockText(double seconds) {
    // Rounding comes before the split into fields, so 3599.6 seconds carries over to 01:00:00
    // instead of showing 60 seconds.
    const auto whole = roundedInt64(seconds);
    if (!whole) {
        return {};
    }
    // For 90061 seconds this gives 25:01:01.
    return twoDigits(*whole / 3600) + ":" + twoDigits(*whole / 60 % 60) + ":" +
           twoDigits(*whole % 60);
}

/// Coverage as a whole percentage, cut toward zero (0.999 is 99%).
std::string percentText(double coverage) {
    const auto percent = truncatedInt64(coverage * 100);
    return percent ? std::to_string(*percent) + "%" : std::string();
}

} // namespace

Report Report::sync(const SyncResult& result, const std::optional<std::string>& day) {
    // One reading of the clock serves both the "Day" fallback and the report's own date, so the
    // two agree.
    const auto now = std::chrono::system_clock::now();
    std::vector<Field> summary{
        {"Day", day ? *day : localDateTimeText(now)},
        {"Video clips", std::to_string(result.groups.size())},
        {"Synced", std::to_string(result.syncedCount())},
        {"Unmatched audio", std::to_string(result.unmatchedAudio.size())},
    };

    Table table{{"Clip", "TC", "Audio", "Offset", "Scene/Take", "Coverage"}, {}};
    for (const auto& group : result.groups) {
        const auto& clip = group.video;
        // The clip's own timecode comes first; its start in seconds stands in when there is none.
        const std::string timecode =
            clip.startTimecode ? clip.startTimecode->formatted() : clockText(clip.startSeconds);
        if (const auto* best = group.best()) {
            table.rows.push_back({clip.name(), timecode, best->clip.name(),
                                  offsetText(best->audioOffset), sceneAndTake(best->clip),
                                  percentText(best->coverage)});
        } else {
            // A clip without a match keeps its row, with a dash for the audio and the other cells
            // empty, so each row still has six cells.
            table.rows.push_back({clip.name(), timecode, "—", "", "", ""});
        }
    }
    for (const auto& sound : result.unmatchedAudio) {
        table.rows.push_back({"(unmatched)", "", sound.name(), "", sceneAndTake(sound), ""});
    }

    return Report("Sync Report", day, std::move(summary), std::move(table), now, reportToolTag());
}

} // namespace DITKit
