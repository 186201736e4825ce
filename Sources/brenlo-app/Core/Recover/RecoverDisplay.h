#pragma once

#include "brenlo-app/Core/ListRows.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the Recover mode's page shows, made by the view model from the
// engine's records: the page lays the texts out and picks colours and
// symbols by the flags, and interprets nothing itself.
namespace brenlo_app {

/// How a clip's line is marked: a damaged clip orange, a healthy one green,
/// one that cannot be read grey.
enum class ReportTone { damaged, healthy, unreadable };

/// One scanned clip of the diagnosis list.
struct ReportLine {
    ReportTone tone = ReportTone::unreadable;
    /// The file name.
    QString name;
    /// The diagnosis: "Missing index (header never closed)".
    QString label;

    friend bool operator==(const ReportLine&, const ReportLine&) = default;
};

/// One repair or carve result.
struct OutcomeLine {
    bool succeeded = false;
    /// The source's file name.
    QString name;
    /// The method between brackets: "[moov rebuild]".
    QString method;
    QString detail;

    friend bool operator==(const OutcomeLine&, const OutcomeLine&) = default;
};

/// The "Diagnosis", "Repair" and "Recovered" panels of a folder scan.
struct DiagnosisDisplay {
    /// "12 media files · 3 damaged · 8 healthy".
    QString summary;
    /// Some clip can be repaired: the heading is orange and the "Repair"
    /// panel is shown.
    bool anyDamaged = false;
    /// One per scanned clip, made as the list draws it.
    ListRows<ReportLine> reports;
    /// The reference clip's name, or what an empty pick means.
    QString reference;
    /// A clip needs a reference and none was found or picked.
    bool needsReference = false;
    /// The output folder's path, or "No output folder".
    QString outputFolder;
    /// Why the output folder is refused (it is on the card), shown red.
    std::optional<QString> outputRefusal;
    /// "Repairing 2/5…" while the repairs run.
    std::optional<QString> repairing;
    /// "Repair 3 Clips".
    QString repairButton;
    bool canRepair = false;
    /// The last repair run's results; the "Recovered" panel shows while
    /// there are any, green when all succeeded.
    std::vector<OutcomeLine> outcomes;
    bool allSucceeded = true;
};

/// The damaged-clip road.
struct ClipsDisplay {
    /// The card's path, or "No card selected".
    QString card;
    bool scanning = false;
    bool canScan = false;
    /// A folder scan has a result: its panels, and the "New Scan" bar.
    std::optional<DiagnosisDisplay> diagnosis;
    bool canReset = false;
};

/// The card-image road.
struct CarveDisplay {
    /// The image's file name, or "No image selected".
    QString image;
    bool canChooseImage = false;
    /// The image scan runs: its progress bar, and "Scanning…" on its button.
    bool scanning = false;
    bool canScanImage = false;
    /// Of the image scan, 0 to 1.
    double progress = 0;
    /// A finished scan found nothing: why, and whether that is its failure.
    std::optional<QString> nothingFound;
    bool scanFailed = false;
    /// The findings of a finished scan, with the output folder and the
    /// carve button below them.
    QStringList findings;
    /// The output folder's path, or "No output folder".
    QString outputFolder;
    /// Why the output folder is refused (it is on the card), shown red.
    std::optional<QString> outputRefusal;
    /// "Carve 3 Items".
    QString carveButton;
    bool canCarve = false;
    /// "Carving 1/3…" while the findings are cut out.
    std::optional<QString> carving;
    std::vector<OutcomeLine> outcomes;
    /// Every finding has been carved: "Show in Folder".
    bool done = false;
};

} // namespace brenlo_app
