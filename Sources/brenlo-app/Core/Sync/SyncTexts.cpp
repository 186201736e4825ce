/*
 * Words a sync scan and the muxing that follows it for the Sync page. `results` fills the panels'
 * fixed texts at once but leaves the groups as row functions over the shared result, so a group's
 * lines are made when its row is asked for. The smaller functions each word one piece, and
 * `muxStatus` sums up a finished mux run.
 */
#include "brenlo-app/Core/Sync/SyncTexts.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Sync/OffsetText.h"

namespace brenlo_app::SyncText {
namespace {

/// The unmatched list stops after this many names.
constexpr std::size_t shownUnmatched = 20;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

/// Takes beyond the best one overlap the clip.
bool hasMoreTakes(const DITKit::SyncGroup& group) {
    // The best match is itself one of `group.audio`, so a single entry means there are no further
    // takes.
    return group.audio.size() > 1;
}

/// "1 clip", "2 clips".
QString clips(int count) {
    return QString::number(count) + (count == 1 ? " clip" : " clips");
}

} // namespace

QString timecode(const DITKit::VideoClip& clip) {
    return clip.startTimecode ? text(clip.startTimecode->formatted()) : QString("no TC");
}

QString metaLine(const DITKit::SyncGroup::Match& match) {
    QStringList parts{text(DITKit::offsetText(match.audioOffset))};
    const auto& sound = match.clip;
    if (sound.scene) {
        parts << "sc " + text(*sound.scene);
    }
    if (sound.take) {
        parts << "tk " + text(*sound.take);
    }
    if (!sound.trackNames.empty()) {
        // Track names are joined with commas into one part first, so that the dots separate only
        // offset, scene, take and tracks.
        QStringList tracks;
        for (const auto& name : sound.trackNames) {
            tracks << text(name);
        }
        parts << tracks.join(", ");
    }
    return parts.join(" · ");
}

QString coverage(double coverage) {
    // Cutting instead of rounding keeps an incomplete match from reading "100%": 0.999 gives
    // "99%". A value that has no whole-number form gives an empty text.
    const auto percent = DITKit::truncatedInt64(coverage * 100);
    return percent ? QString::number(*percent) + "%" : QString();
}

bool isWellCovered(double coverage) {
    // Compares the raw value, not the cut percentage: 0.955 shows "95%" and is well covered, while
    // 0.95 is not.
    return coverage > 0.95;
}

std::optional<QString> moreTakes(const DITKit::SyncGroup& group) {
    if (!hasMoreTakes(group)) {
        return std::nullopt;
    }
    // The size is unsigned; the check above guarantees at least two entries here, so this is 1 or
    // more.
    const auto more = group.audio.size() - 1;
    return "+" + QString::number(more) + " more take" + (more == 1 ? "" : "s") + " overlap";
}

SyncGroupLines groupLines(const DITKit::SyncGroup& group) {
    SyncGroupLines lines{text(group.video.name()), timecode(group.video), std::nullopt,
                         moreTakes(group)};
    if (const auto* best = group.best()) {
        lines.best = SyncGroupLines::Match{text(best->clip.name()), metaLine(*best),
                                           coverage(best->coverage), isWellCovered(best->coverage)};
    }
    return lines;
}

int groupLineCount(const DITKit::SyncGroup& group) {
    // Must stay in step with the lines shown for a group, since the list measures rows by this
    // count without making them. The second line is there even without a match, so the least is 2.
    return group.best() && hasMoreTakes(group) ? 3 : 2;
}

// `shared` is dereferenced at once and must not be null.
SyncResultTexts results(const std::shared_ptr<const DITKit::SyncResult>& shared,
                        const QString& folder) {
    const auto& result = *shared;
    SyncResultTexts texts;
    texts.syncedCount = result.syncedCount();
    texts.groupedBadge = QString::number(result.groups.size()) + " clips · " +
                         QString::number(texts.syncedCount) + " synced · " +
                         QString::number(result.unmatchedAudio.size()) + " audio unmatched";
    // Without the check for groups, an empty scan would compare 0 with 0 and count as fully
    // synced.
    texts.allSynced = !result.groups.empty() && texts.syncedCount == result.groups.size();
    if (result.groups.empty()) {
        texts.nothingFound = (result.unmatchedAudio.empty()
                                  ? QString("No camera clips or sound files were found in ")
                                  : QString("No camera clips were found in ")) +
                             folder + ".";
    }
    // The rows hold on to `shared`, and the function gets the result passed in rather than
    // capturing the local reference, which ends with this call.
    texts.groups = {shared, result.groups.size(),
                    [](const DITKit::SyncResult& each, std::size_t row) {
                        return groupLines(each.groups[row]);
                    }};
    texts.groupLineCounts = {shared, result.groups.size(),
                             [](const DITKit::SyncResult& each, std::size_t row) {
                                 return groupLineCount(each.groups[row]);
                             }};
    // With 25 unmatched files, 20 names are listed while the badge still says 25.
    for (std::size_t index = 0; index < result.unmatchedAudio.size() && index < shownUnmatched;
         ++index) {
        texts.unmatched << text(result.unmatchedAudio[index].name());
    }
    texts.hasUnmatched = !result.unmatchedAudio.empty();
    texts.createButton = createButton(texts.syncedCount);
    return texts;
}

QString createButton(std::size_t syncedCount) {
    return "Create " + QString::number(syncedCount) + " Synced Clip" +
           (syncedCount == 1 ? "" : "s");
}

QString muxProgress(int done, std::size_t syncedCount) {
    return "Muxing " + QString::number(done) + "/" + QString::number(syncedCount) + "…";
}

StatusLine muxStatus(const SyncedClipMux::Tally& tally, const QString& folder) {
    // The plural follows the clips attempted, not those written: "Created 1 of 3 synced clips",
    // but "Created 0 of 1 synced clip".
    QString line = "Created " + QString::number(tally.written) + " of " +
                   QString::number(tally.attempted) + " synced clip" +
                   (tally.attempted == 1 ? "" : "s") + " in " + folder + ".";
    // Each reason is added only when its count is above zero, so a run without losses stays one
    // sentence. Two silent clips add " 2 clips not made: their sound files hold no samples."
    if (tally.silent > 0) {
        line += " " + clips(tally.silent) + " not made: " +
                (tally.silent == 1 ? "its sound file holds" : "their sound files hold") +
                " no samples.";
    }
    if (tally.failed > 0) {
        line += " ffmpeg failed on " + clips(tally.failed) + ".";
    }
    if (tally.uncreated > 0) {
        line += " " + clips(tally.uncreated) + " could not be created in " + folder + ".";
    }
    // Success compares the counts alone; a run that attempted nothing, 0 of 0, also counts as
    // succeeded.
    return {line, tally.written == tally.attempted};
}

} // namespace brenlo_app::SyncText
