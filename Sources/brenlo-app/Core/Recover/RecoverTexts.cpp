/*
 * Words the Recover mode's records for its page: diagnoses, repair and carve results, findings,
 * counts and refusals become strings or small display lines. The functions keep no state; the view
 * model calls them while it builds its displays and when it checks the output folder.
 */
#include "brenlo-app/Core/Recover/RecoverTexts.h"

#include "brenlo-app/Core/PathText.h"

#include <algorithm>

namespace brenlo_app::RecoverText {

namespace {

QString counted(const QString& word, std::int64_t count) {
    // Only 1 is singular, so 0 reads "0 Clips".
    return QString::number(count) + " " + word + (count == 1 ? "" : "s");
}

} // namespace

ReportLine reportLine(const DITKit::ClipReport& report) {
    const auto& diagnosis = report.diagnosis;
    // Repairable is asked first and wins over healthy; a clip that is neither counts as
    // unreadable.
    const ReportTone tone = diagnosis.isRepairable() ? ReportTone::damaged
                            : diagnosis.isHealthy()  ? ReportTone::healthy
                                                     : ReportTone::unreadable;
    return {tone, pathText(report.url.filename()), QString::fromStdString(diagnosis.label())};
}

OutcomeLine outcomeLine(const DITKit::RepairOutcome& outcome) {
    return {outcome.succeeded, pathText(outcome.source.filename()),
            "[" + QString::fromStdString(outcome.method) + "]",
            QString::fromStdString(outcome.detail)};
}

bool allSucceeded(const std::vector<DITKit::RepairOutcome>& outcomes) {
    return std::all_of(outcomes.begin(), outcomes.end(),
                       [](const auto& outcome) { return outcome.succeeded; });
}

QString findingLine(const DITKit::CardCarver::Finding& finding) {
    return QString::fromStdString(finding.label());
}

QString referenceField(const std::optional<std::filesystem::path>& reference) {
    return reference ? pathText(reference->filename())
                     : "None — auto-picks the largest healthy clip";
}

QString nothingFound(const std::optional<QString>& scanError) {
    // The presence of an error decides, not its text, so a failure with an empty message is still
    // told as a failure.
    return scanError ? "The image could not be scanned: " + *scanError
                     : "No media signatures found in the image.";
}

QString outputRefusal(OutputRefusal refusal) {
    switch (refusal) {
    case OutputRefusal::insideScannedFolder:
        return "The output folder lies inside the card or folder being scanned: pick a folder on "
               "another drive. The card is never written to.";
    case OutputRefusal::onScannedDrive:
        return "The output folder is on the drive of the card being scanned: pick a folder on "
               "another drive. The card is never written to.";
    }
    return {};
}

QString diagnosisSummary(const DITKit::RecoveryScan& scan) {
    // The parts need not add up to the total: with 12 files, 3 damaged and 8 healthy, one clip is
    // neither.
    return QString::number(scan.reports.size()) + " media files · " +
           QString::number(scan.damaged().size()) + " damaged · " +
           QString::number(scan.healthy().size()) + " healthy";
}

QString repairButton(std::int64_t damaged) {
    return "Repair " + counted("Clip", damaged);
}

QString repairing(std::int64_t done, std::int64_t damaged) {
    return "Repairing " + QString::number(done) + "/" + QString::number(damaged) + "…";
}

QString carveButton(std::int64_t findings) {
    return "Carve " + counted("Item", findings);
}

QString carving(std::int64_t done, std::int64_t findings) {
    return "Carving " + QString::number(done) + "/" + QString::number(findings) + "…";
}

QString imagingSteps() {
    // The command reads the whole disk, /dev/sdb and not a partition such as /dev/sdb1. ddrescue's
    // -d reads the device directly, past the kernel's cache, -r3 retries bad areas three times,
    // and the map file lets an interrupted run continue.
    return "1.  lsblk   ← find the card's device BY SIZE (e.g. sdb)\n"
           "2.  If the desktop offers to format or repair it: CANCEL.\n"
           "3.  sudo ddrescue -d -r3 /dev/sdb ~/card.img ~/card.map\n"
           "4.  Pick ~/card.img below. If the card never appears in lsblk at all,\n"
           "    the controller is dead — that's professional (chip-off) recovery.";
}

} // namespace brenlo_app::RecoverText
