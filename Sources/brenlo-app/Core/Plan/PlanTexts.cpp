/*
 * Turns the planner's numbers and the user's inputs into the finished texts and choice lists of
 * the Plan screen. display() ties it together: it asks the inputs for a card plan and for an
 * estimate, and passes each one that exists through the small formatting functions into its own
 * group of figures; a missing one leaves its group unset. The choice functions copy the planner's
 * tables in their own order. Nothing here keeps state, so a text depends only on the arguments and
 * the planner's tables.
 */
#include "brenlo-app/Core/Plan/PlanTexts.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/NumberText.h"

namespace brenlo_app::PlanText {
namespace {

namespace Planner = DITKit::StorageCalculator;

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Works for any planner table whose entries have a `name` and an `id`, so codecs, frame sizes and
// card families share it.
template <typename Entry>
std::vector<PlanChoice> choices(const std::vector<Entry>& entries) {
    std::vector<PlanChoice> shown;
    for (const auto& entry : entries) {
        shown.push_back({text(entry.name), text(entry.id)});
    }
    return shown;
}

QString fixed(double value, int decimals) {
    return QString::fromStdString(DITKit::formatFixed(value, decimals));
}

/// A product of two counts; one that leaves the 64-bit range (only values
/// written into the settings by hand get there) is shown rounded instead.
QString product(std::int64_t a, std::int64_t b) {
    // Tests whether there is a result, not its value, so a product of 0 is still shown as an exact
    // "0".
    if (const auto exact = DITKit::checkedMultiply(a, b)) {
        return QString::number(*exact);
    }
    // Both factors become doubles before the multiplication, so it cannot overflow: 5,000,000,000
    // × 5,000,000,000 is beyond a 64-bit integer but is written here as a rounded whole number.
    return fixed(static_cast<double>(a) * static_cast<double>(b), 0);
}

} // namespace

QString tb(double gigabytes) {
    // The unrounded value picks the unit: 999.6 is below 1000 and reads "1000 GB", while 1000
    // itself reads "1.00 TB".
    return gigabytes >= 1000 ? fixed(gigabytes / 1000, 2) + " TB" : fixed(gigabytes, 0) + " GB";
}

QString fps(double framesPerSecond) {
    return QString::fromStdString(DITKit::formatGeneral(framesPerSecond)) + " fps";
}

QString capacity(std::int64_t gigabytes) {
    return QString::number(gigabytes) + " GB";
}

QString hours(double hoursPerDay) {
    return fixed(hoursPerDay, 1) + " h";
}

QString margin(double percent) {
    return fixed(percent, 0) + " %";
}

QString runtimePerCard(const DITKit::StorageCalculator::CardPlan& plan) {
    return "≈ " + fixed(plan.minutesPerCard, 0) + " min  (" + fixed(plan.usableGB, 0) +
           " GB usable)";
}

QString cardsPerCameraPerDay(const DITKit::StorageCalculator::CardPlan& plan,
                             std::int64_t cameras) {
    return QString::number(plan.cardsPerCameraPerDay) + "   (" +
           product(plan.cardsPerCameraPerDay, cameras) + "/day total)";
}

QString cardsToOwn(const DITKit::StorageCalculator::CardPlan& plan,
                   std::optional<std::int64_t> manualCount) {
    // Worked out before the branch because both texts show it: alone, or beside the manual count.
    const auto total = QString::number(plan.totalToBuy());
    // A manual count replaces the total but does not hide it: 12 set by hand against a calculated
    // 9 gives "12   (set manually — calc says 9)".
    if (manualCount) {
        return QString::number(*manualCount) + "   (set manually — calc says " + total + ")";
    }
    // Only exactly one spare is singular; none reads "0 spares".
    return total + "   (" + QString::number(plan.rotationCards) + " in " +
           QString::number(plan.effectiveHoldDays) + "-day rotation + " +
           QString::number(plan.spares) + " spare" + (plan.spares == 1 ? "" : "s") + ")";
}

QString rateBadge(const DITKit::StorageCalculator::Estimate& estimate) {
    return fixed(estimate.videoMbps, 0) + " Mbps · " + fixed(estimate.gbPerHour, 1) +
           " GB/hr per camera";
}

QString dayBadge(const DITKit::StorageCalculator::Estimate& estimate) {
    return tb(estimate.gbPerDay) + " / day";
}

QString drivesPerCopy(const DITKit::StorageCalculator::Estimate& estimate) {
    return QString::number(estimate.drivesPerCopy.count) + " × " +
           QString::number(estimate.drivesPerCopy.sizeTB) + " TB";
}

QString totalToPurchase(const DITKit::StorageCalculator::Estimate& estimate, std::int64_t copies) {
    // Only the drive count is multiplied here, 3 copies of 2 drives giving "6 ×"; the size in
    // brackets comes from the estimate as the total of all copies.
    return product(copies, estimate.drivesPerCopy.count) + " × " +
           QString::number(estimate.drivesPerCopy.sizeTB) + " TB   (" +
           tb(estimate.totalAllCopiesGB) + ")";
}

std::vector<PlanChoice> codecChoices() {
    return choices(Planner::codecs());
}

std::vector<PlanChoice> resolutionChoices() {
    return choices(Planner::Resolution::all());
}

std::vector<PlanChoice> cardFamilyChoices() {
    return choices(Planner::cardTypes());
}

std::vector<CapacityChoice> capacityChoices(const std::string& familyID) {
    std::vector<CapacityChoice> shown;
    if (const auto family = Planner::cardType(familyID)) {
        for (const auto gigabytes : family->capacitiesGB) {
            shown.push_back({capacity(gigabytes), gigabytes});
        }
    }
    // Added last for every family, known or not, so the list is never empty. Its value is 0 where
    // the other entries carry their gigabytes.
    shown.push_back({"Custom…", 0});
    return shown;
}

PlanDisplay display(const PlanInputs& inputs) {
    PlanDisplay shown;
    const auto codec = Planner::codec(inputs.codecID);
    // The codec is tested first because an id the planner does not know gives none; the resolution
    // is then not shown.
    shown.showsResolution = codec && codec->usesResolution;
    shown.showsBitrate = inputs.codecID == "custom";
    if (codec && !codec->note.empty()) {
        shown.codecNote = text(codec->note);
    }
    if (const auto rotation = inputs.cardPlan()) {
        // Read once for both the text and the flag, so the two cannot disagree about whether the
        // count is manual.
        const auto manualCount = inputs.manualCount();
        shown.cards =
            CardFigures{runtimePerCard(*rotation), cardsPerCameraPerDay(*rotation, inputs.cameras),
                        cardsToOwn(*rotation, manualCount), manualCount.has_value()};
    }
    if (const auto storage = inputs.estimate()) {
        shown.storage =
            StorageFigures{rateBadge(*storage),     dayBadge(*storage),
                           tb(storage->shootGB),    tb(storage->perCopyWithMarginGB),
                           drivesPerCopy(*storage), totalToPurchase(*storage, inputs.copies)};
    }
    return shown;
}

QString notANumberHint(NumberInput input) {
    switch (input) {
    case NumberInput::bitrate:
        return "Not a number: type the Mbps, such as 100.";
    case NumberInput::cardSize:
        return "Not a number: type the card's size in GB, such as 120.";
    case NumberInput::cardCount:
        return "Not a number: type how many cards, such as 9.";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so
    // compilers can warn when a new field lacks its text.
    return {};
}

QString lastValidNote(NumberInput input, const PlanInputs& inputs) {
    switch (input) {
    case NumberInput::bitrate:
        // QString::number writes a double with up to six significant digits and no trailing zeros:
        // 100 gives "100", 12.5 gives "12.5".
        return "These figures use the last valid bitrate, " + QString::number(inputs.customMbps) +
               " Mbps.";
    case NumberInput::cardSize:
        return "These figures use the last valid card size, " + capacity(inputs.customCardGB) + ".";
    case NumberInput::cardCount:
        return "Cards to own uses the last valid count, " + QString::number(inputs.manualCards) +
               ".";
    }
    return {};
}

} // namespace brenlo_app::PlanText
