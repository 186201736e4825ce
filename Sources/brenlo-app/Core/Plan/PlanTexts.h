#pragma once

#include "DITKit/Planning/StorageCalculator.h"
#include "brenlo-app/Core/Plan/PlanDisplay.h"
#include "brenlo-app/Core/Plan/PlanInputs.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The figures of the Plan mode as the screen shows them. Numbers are written
// with a point and without grouping, whatever the user's locale; only the
// free number fields follow the locale.
namespace brenlo_app::PlanText {

/// A planner size: "%.2f TB" from 1000 GB up (tested unrounded), else "%.0f GB".
QString tb(double gigabytes);

/// A frame-rate choice: "%g fps" (23.976 fps, 24 fps).
QString fps(double framesPerSecond);

/// A card capacity choice: "120 GB".
QString capacity(std::int64_t gigabytes);

/// The recorded hours: "%.1f h".
QString hours(double hoursPerDay);

/// The headroom: "%.0f %" (15 %).
QString margin(double percent);

/// "≈ 34 min  (114 GB usable)".
QString runtimePerCard(const DITKit::StorageCalculator::CardPlan& plan);

/// "2   (4/day total)": per camera, then for all `cameras`.
QString cardsPerCameraPerDay(const DITKit::StorageCalculator::CardPlan& plan, std::int64_t cameras);

/// The "Cards to own" value: the calculated total with its derivation
/// ("9   (6 in 2-day rotation + 3 spares)"), or the manual count beside it.
QString cardsToOwn(const DITKit::StorageCalculator::CardPlan& plan,
                   std::optional<std::int64_t> manualCount);

/// "300 Mbps · 135.0 GB/hr per camera".
QString rateBadge(const DITKit::StorageCalculator::Estimate& estimate);

/// "405 GB / day".
QString dayBadge(const DITKit::StorageCalculator::Estimate& estimate);

/// "2 × 8 TB".
QString drivesPerCopy(const DITKit::StorageCalculator::Estimate& estimate);

/// The drives for every copy and the data in all: "6 × 8 TB   (37.20 TB)".
QString totalToPurchase(const DITKit::StorageCalculator::Estimate& estimate, std::int64_t copies);

/// The planner's codecs, frame sizes and card families, in menu order.
std::vector<PlanChoice> codecChoices();
std::vector<PlanChoice> resolutionChoices();
std::vector<PlanChoice> cardFamilyChoices();

/// The family's capacities, then "Custom…"; only "Custom…" for a family the
/// planner does not know.
std::vector<CapacityChoice> capacityChoices(const std::string& familyID);

/// The figures and the shown parts of the screen for these inputs.
PlanDisplay display(const PlanInputs& inputs);

/// The free number fields of the screen.
enum class NumberInput { bitrate, cardSize, cardCount };

/// What a free number field says while its text is no number: "Not a
/// number: type the Mbps, such as 100."
QString notANumberHint(NumberInput input);

/// What the figures say meanwhile: that they use the last valid value
/// ("These figures use the last valid bitrate, 100 Mbps.").
QString lastValidNote(NumberInput input, const PlanInputs& inputs);

} // namespace brenlo_app::PlanText
