/*
 * Builds the storage plan report from a plan, its estimate and an optional camera card choice.
 * `storagePlan` collects the summary fields in display order, then a table with one row for drives
 * and, if a card is given, one for cards; the helpers above it only format text. The sizes and
 * data rates come ready from the estimate, so the arithmetic here is limited to the drive total
 * and the change of units.
 */
#include "DITKit/Planning/StorageCalculator.h"
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/UserIdentity.h"

namespace DITKit {
namespace {

/// A planner size in decimal units: TB from 1000 GB up, else whole GB.
std::string sizeText(double gigabytes) {
    // The unformatted value picks the unit: 1500 is divided to 1.5 and shown in TB, while 999
    // stays in GB.
    return gigabytes >= 1000 ? formatFixed(gigabytes / 1000, 2) + " TB"
                             : formatFixed(gigabytes, 0) + " GB";
}

// Gives only the suffix, and zero takes it too: "0 days", "1 day", "2 days".
std::string plural(std::int64_t count) {
    return count == 1 ? "" : "s";
}

/// The codec, the frame size when the codec depends on it, and the frame rate.
std::string recordingText(const StorageCalculator::Plan& plan) {
    // An ID the calculator does not know is shown as it stands, without a frame size, because
    // nothing tells whether the codec depends on one.
    const auto codec = StorageCalculator::codec(plan.codecID);
    std::string text = codec ? codec->name : plan.codecID;
    if (codec && codec->usesResolution) {
        // An unknown resolution ID is left out of the text rather than shown.
        if (const auto frameSize = StorageCalculator::resolution(plan.resolutionID)) {
            text += " · " + frameSize->name;
        }
    }
    return text + " · " + formatGeneral(plan.fps) + " fps";
}

// The quantity counts drives over all copies, while the notes give the count per copy: 3 copies of
// 2 drives each show 6 in the quantity and "2 per copy × 3 copies" in the notes.
std::vector<std::string> driveRow(const StorageCalculator::Plan& plan,
                                  const StorageCalculator::Estimate& estimate) {
    const auto& drives = estimate.drivesPerCopy;
    // `estimate` guarantees the product fits; a pair made elsewhere may not.
    const auto total = checkedMultiply(plan.copies, drives.count);
    // When the product leaves 64 bits, it is taken in floating point instead, which may round the
    // count but cannot overflow as an integer.
    const std::string count =
        total
            ? std::to_string(*total)
            : formatFixed(static_cast<double>(plan.copies) * static_cast<double>(drives.count), 0);
    return {"Hard drives", count + " × " + std::to_string(drives.sizeTB) + " TB",
            std::to_string(drives.count) + " per copy × " + std::to_string(plan.copies) +
                " copies; each copy holds " + sizeText(estimate.perCopyWithMarginGB) +
                " incl. margin"};
}

// A manual count replaces the calculated one in the quantity only; the notes go on describing the
// calculated plan.
std::vector<std::string> cardRow(const Report::CardPart& card) {
    const auto& plan = card.plan;
    const std::int64_t count = card.overrideCount.value_or(plan.totalToBuy());
    std::string notes = "≈" + formatFixed(plan.minutesPerCard, 0) + " min/card · " +
                        std::to_string(plan.cardsPerCameraPerDay) + " per camera/day · held " +
                        std::to_string(plan.effectiveHoldDays) + " day" +
                        plural(plan.effectiveHoldDays) + " until backups verified";
    // Tests for presence, not value, so a manual count of 0 is still shown as manual. With 12
    // calculated, 2 of them spares, and 10 set by hand, the quantity starts with 10 and the notes
    // say "calculated: 12 incl. 2 spares".
    if (card.overrideCount) {
        notes += " · count set manually (calculated: " + std::to_string(plan.totalToBuy()) +
                 " incl. " + std::to_string(plan.spares) + " spares)";
    } else {
        notes += " · incl. " + std::to_string(plan.spares) + " spare" + plural(plan.spares);
    }
    return {"Camera cards",
            std::to_string(count) + " × " + card.familyName + " " +
                std::to_string(card.capacityGB) + " GB",
            notes};
}

} // namespace

Report Report::storagePlan(const std::optional<std::string>& production,
                           const StorageCalculator::Plan& plan,
                           const StorageCalculator::Estimate& estimate,
                           const std::optional<CardPart>& card) {
    std::vector<Field> summary;
    // An empty name gets no summary line, just like an absent one; the report itself still
    // receives `production` unchanged below.
    if (production && !production->empty()) {
        summary.emplace_back("Production", *production);
    }
    summary.emplace_back("Recording format", recordingText(plan));
    summary.emplace_back("Data rate", formatFixed(estimate.videoMbps, 0) + " Mbps — " +
                                          formatFixed(estimate.gbPerHour, 1) +
                                          " GB/hour per camera");
    // The plan as entered, not raised to one camera and one day.
    summary.emplace_back("Shooting plan",
                         formatFixed(plan.hoursPerDay, 1) + " h/day × " +
                             std::to_string(plan.cameras) + " camera" + plural(plan.cameras) +
                             " × " + std::to_string(plan.days) + " day" + plural(plan.days));
    // Without audio channels the line is dropped, so the number of summary fields varies and later
    // ones have no fixed index.
    if (plan.audioChannels >= 1) {
        summary.emplace_back("Sound recorder",
                             std::to_string(plan.audioChannels) + " channels 24-bit/48k");
    }
    summary.emplace_back("Backup policy", std::to_string(plan.copies) +
                                              " copies on separate drives · " +
                                              formatFixed(plan.marginPercent, 0) + "% headroom");
    summary.emplace_back("Footage (one copy)", sizeText(estimate.shootGB));
    summary.emplace_back("Total data incl. copies", sizeText(estimate.totalAllCopiesGB));
    summary.emplace_back("Prepared by", UserIdentity::current().fullName);

    // The card type and the derivation are what the report is for: never cut.
    Table table{.columns = {"Item", "Quantity", "Notes"},
                .rows = {driveRow(plan, estimate)},
                .wholeColumns = {1, 2}};
    // The drive row is always there and comes first; without a card the table has that row alone.
    if (card) {
        table.rows.push_back(cardRow(*card));
    }

    // The summary and table are moved from, so everything must be added to them before this point.
    // The time is taken at the call, so the same inputs give reports with different dates.
    return Report("Storage Plan", production, std::move(summary), std::move(table),
                  std::chrono::system_clock::now(), reportToolTag());
}

} // namespace DITKit
