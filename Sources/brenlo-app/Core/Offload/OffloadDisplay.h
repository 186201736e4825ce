#pragma once

#include "brenlo-app/Core/ListRows.h"
#include "brenlo-app/Core/StatusLine.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the Offload mode's pages show, made by the view model from the
// engine's records: the pages lay the texts out and pick colours and symbols
// by the flags, and interpret nothing themselves.
namespace brenlo_app {

/// One backup folder of the drives panel.
struct DriveDisplay {
    QString name;
    QString path;

    friend bool operator==(const DriveDisplay&, const DriveDisplay&) = default;
};

/// The setup page.
struct SetupDisplay {
    /// The card's path, or "No card selected".
    QString source;
    bool scanning = false;
    /// The scanned card's camera format, file count and size; empty while
    /// scanning and when the scan failed.
    QStringList scanBadges;
    /// In the order added.
    std::vector<DriveDisplay> drives;
    /// The index of the checksum in `allCases<HashAlgorithm>`.
    int algorithmIndex = 0;
    std::optional<QString> startBlocker;
    bool canStart = false;
};

/// The progress page.
struct ProgressDisplay {
    /// "Copying to all drives…"; "Finishing…" before the first record.
    QString phase;
    /// Whole percent of the bytes, truncated.
    int percent = 0;
    std::optional<QString> currentFile;
    /// Files done of all, bytes done of all, and the drives; empty before the
    /// first record.
    QStringList badges;
};

/// The result page's panel of what was copied and verified.
struct VerificationDisplay {
    /// "All Files Verified" or "Verification Problems".
    QString heading;
    /// The same verdict as the report's and the erase gate's.
    bool verified = false;
    /// Files, size, drives and checksum.
    QStringList badges;
    /// Each failed file's path and why it failed, made as the list draws it.
    ListRows<QString> failedFiles;
    /// The card's folders the scan could not open.
    QStringList unreadableFolders;
    /// Destinations that do not count as backups, and why.
    QStringList backupProblems;
    /// Reel folders that hold files not on this card, one sentence each.
    QStringList reelFolderNotes;
    std::optional<StatusLine> reportStatus;
};

/// The result page's erase panel and the erase sheet.
struct EraseDisplay {
    /// The gate allows the erase: the format button instead of the lock.
    bool allowed = false;
    /// Allowed, the erase layer does not refuse the card, and no erase has
    /// run: the format button; otherwise the lock label, until an erase has
    /// run.
    bool offered = false;
    /// The erase layer's refusal where it refuses, else the gate's reason.
    QString reason;
    /// The erase's outcome; it takes the place of the format button.
    std::optional<StatusLine> status;
    /// That the erased card is not mounted, and how to mount it: shown apart
    /// from the success line, as a warning.
    std::optional<QString> statusNote;
    /// The sheet's warning: the refusal, or what the erase does.
    QString warning;
    /// The erase layer refuses the card.
    bool refused = false;
    /// The command the erase will run ("Checking the card…" until the erase
    /// layer answers); absent when there is none to show.
    std::optional<QString> command;
    /// The erase layer has answered without refusing, and no erase runs.
    bool canErase = false;
};

/// The result page: the failure alone, or both panels.
struct ResultDisplay {
    /// "Offload Failed", or "Offload Cancelled" after the user's cancel.
    QString failureTitle;
    /// Why the run ended without a result.
    std::optional<QString> failure;
    std::optional<VerificationDisplay> verification;
    std::optional<EraseDisplay> erase;
};

} // namespace brenlo_app
