#pragma once

#include "DITKit/Recovery/CardCarver.h"
#include "DITKit/Recovery/ClipReport.h"
#include "DITKit/Recovery/RepairOutcome.h"
#include "brenlo-app/Core/Recover/RecoverDisplay.h"
#include "brenlo-app/Core/Recover/RecoverOutputCheck.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The composed texts of the Recover mode. Counts are plain decimal numbers
// without grouping.
namespace brenlo_app::RecoverText {

/// One scanned clip, its tone from whether it can be repaired.
ReportLine reportLine(const DITKit::ClipReport& report);

/// One repair or carve result.
OutcomeLine outcomeLine(const DITKit::RepairOutcome& outcome);

/// Every outcome succeeded (also when there is none): the "Recovered" panel
/// is green, else orange.
bool allSucceeded(const std::vector<DITKit::RepairOutcome>& outcomes);

/// A finding of the image scan: "QuickTime/MP4 @ 1.0 MB into image (12.3 MB)".
QString findingLine(const DITKit::CardCarver::Finding& finding);

/// The reference field: the clip's file name, or what an empty pick means.
QString referenceField(const std::optional<std::filesystem::path>& reference);

/// The carve section's line when a scan found nothing: the scan's error
/// when it failed, since "nothing found" would tell the user the footage is
/// gone.
QString nothingFound(const std::optional<QString>& scanError);

/// Why the output folder is refused.
QString outputRefusal(OutputRefusal refusal);

/// "12 media files · 3 damaged · 8 healthy".
QString diagnosisSummary(const DITKit::RecoveryScan& scan);

/// "Repair 1 Clip", "Repair 2 Clips".
QString repairButton(std::int64_t damaged);

/// "Repairing 2/5…".
QString repairing(std::int64_t done, std::int64_t damaged);

/// "Carve 1 Item", "Carve 3 Items".
QString carveButton(std::int64_t findings);

/// "Carving 1/3…".
QString carving(std::int64_t done, std::int64_t findings);

/// The steps for imaging a card with ddrescue: five lines, no final line feed.
QString imagingSteps();

} // namespace brenlo_app::RecoverText
