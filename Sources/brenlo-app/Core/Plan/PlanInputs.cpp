/*
 * Turns the plan inputs into results on demand: plan() feeds the estimate, the estimate's hourly
 * data rate feeds the card rotation, and buildReport() joins both with the title and the card
 * choice. Nothing is cached, so a changed input shows in the next call. A missing estimate travels
 * down the chain as an empty optional.
 */
#include "brenlo-app/Core/Plan/PlanInputs.h"

#include <algorithm>

namespace brenlo_app {

namespace Planner = DITKit::StorageCalculator;

Planner::Plan PlanInputs::plan() const {
    // The values are positional, so their order must follow the fields of Plan; several share a
    // type, and a swap would compile unnoticed.
    return Planner::Plan{
        codecID,       resolutionID,
        fps,           codecID == "custom" ? std::optional<double>(customMbps) : std::nullopt,
        hoursPerDay,   cameras,
        days,          copies,
        audioChannels, margin,
    };
}

std::int64_t PlanInputs::capacityInUse() const {
    return cardGB != 0 ? cardGB : customCardGB;
}

std::optional<std::int64_t> PlanInputs::manualCount() const {
    return manualCards >= 1 ? std::optional(manualCards) : std::nullopt;
}

std::optional<Planner::Estimate> PlanInputs::estimate() const {
    return Planner::estimate(plan());
}

std::optional<Planner::CardPlan> PlanInputs::cardPlan() const {
    const auto storage = estimate();
    if (!storage) {
        return std::nullopt;
    }
    // Cards are sized from what the cameras record per hour; copies and margin are not passed on
    // here.
    return Planner::cardPlan(storage->gbPerHour, hoursPerDay, cameras, days, holdDays,
                             capacityInUse());
}

std::optional<DITKit::Report> PlanInputs::buildReport() const {
    const auto storage = estimate();
    if (!storage) {
        return std::nullopt;
    }
    std::optional<DITKit::Report::CardPart> card;
    const auto rotation = cardPlan();
    const auto family = Planner::cardType(cardFamilyID);
    // An unknown family or an absent rotation drops only the card part; the storage report is
    // still built.
    if (rotation && family) {
        card = DITKit::Report::CardPart{family->name, capacityInUse(), *rotation, manualCount()};
    }
    const auto title = production.empty() ? std::nullopt : std::optional(production);
    return DITKit::Report::storagePlan(title, plan(), *storage, card);
}

std::string PlanInputs::mailSubject() const {
    return production.empty() ? "Storage Plan" : "Storage Plan — " + production;
}

std::int64_t capacityAfterFamilyChange(const std::string& familyID, std::int64_t cardGB) {
    if (cardGB == 0) {
        return 0;
    }
    const auto family = Planner::cardType(familyID);
    if (!family || family->capacitiesGB.empty()) {
        return 0;
    }
    const auto& offered = family->capacitiesGB;
    // With capacities 64 and 128, a current 128 stays, while 120 becomes 64.
    if (std::find(offered.begin(), offered.end(), cardGB) != offered.end()) {
        return cardGB;
    }
    return offered.front();
}

} // namespace brenlo_app
