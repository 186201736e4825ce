#pragma once

#include "DITKit/Sync/SyncResult.h"
#include "brenlo-app/Core/ListRows.h"
#include "brenlo-app/Core/StatusLine.h"
#include "brenlo-app/Core/Sync/SyncedClipMux.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// The Sync page's texts and flags, finished for the screen. Numbers are
// written with a point and without grouping, whatever the user's locale.
namespace brenlo_app {

/// One camera clip of the "Sync Groups" panel.
struct SyncGroupLines {
    /// The best match's line.
    struct Match {
        QString soundName;
        /// "+1.50s · sc 12A · tk 3 · Boom, Lav 1".
        QString metaLine;
        /// "96%".
        QString coverage;
        /// Shown green when true, else orange.
        bool wellCovered = false;

        friend bool operator==(const Match&, const Match&) = default;
    };

    QString clipName;
    /// The start timecode, or "no TC".
    QString timecode;
    /// Absent: "no matching audio".
    std::optional<Match> best;
    /// "+2 more takes overlap"; absent with one match or none.
    std::optional<QString> moreTakes;

    friend bool operator==(const SyncGroupLines&, const SyncGroupLines&) = default;
};

/// The result panels of one scan.
struct SyncResultTexts {
    /// "10 clips · 7 synced · 2 audio unmatched".
    QString groupedBadge;
    /// Every camera clip has a match, and there is one: the "Grouped" panel
    /// is green, else orange.
    bool allSynced = false;
    /// Shown as a warning when the folder held no camera clip: "No camera
    /// clips were found in Day 3.", or "No camera clips or sound files …".
    std::optional<QString> nothingFound;
    /// One per camera clip, made as the list draws it.
    ListRows<SyncGroupLines> groups;
    /// How many lines each group's row shows, told without making them, so
    /// that the list can measure every row: see `SyncText::groupLineCount`.
    ListRows<int> groupLineCounts;
    /// The names of the first 20 sound files that matched nothing.
    QStringList unmatched;
    /// Whether any sound file matched nothing (the panel is shown).
    bool hasUnmatched = false;
    /// Camera clips with a match: what the create button offers.
    std::size_t syncedCount = 0;
    /// "Create 7 Synced Clips", "Create 1 Synced Clip".
    QString createButton;
};

namespace SyncText {

/// A clip's start timecode, or "no TC".
QString timecode(const DITKit::VideoClip& clip);

/// "+1.50s · sc 12A · tk 3 · Boom, Lav 1": the offset, then the scene,
/// take (shown when present, even empty) and track names (when any).
QString metaLine(const DITKit::SyncGroup::Match& match);

/// The coverage as a whole percentage, cut toward zero: "99%".
QString coverage(double coverage);

/// Above 95 %: shown green, else orange.
bool isWellCovered(double coverage);

/// "+1 more take overlap", "+2 more takes overlap"; absent with one match or none.
std::optional<QString> moreTakes(const DITKit::SyncGroup& group);

/// One group's lines.
SyncGroupLines groupLines(const DITKit::SyncGroup& group);

/// The lines of the group's row: the clip's and the best match's (or that
/// none matched), and the further takes' where there are.
int groupLineCount(const DITKit::SyncGroup& group);

/// Everything the result panels show of `result`, the scan of `folder`; the
/// groups' rows share `result`.
SyncResultTexts results(const std::shared_ptr<const DITKit::SyncResult>& result,
                        const QString& folder);

/// "Create 7 Synced Clips", "Create 1 Synced Clip".
QString createButton(std::size_t syncedCount);

/// "Muxing 2/7…".
QString muxProgress(int done, std::size_t syncedCount);

/// "Created 2 of 3 synced clips in Synced.", then why each clip that is
/// missing is missing ("1 clip not made: its sound file holds no samples.");
/// succeeded only when every clip was written.
StatusLine muxStatus(const SyncedClipMux::Tally& tally, const QString& folder);

} // namespace SyncText
} // namespace brenlo_app
