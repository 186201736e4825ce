#pragma once

#include "DITKit/Planning/StorageCalculator.h"
#include "DITKit/Reports/Report.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace brenlo_app {

/// The frame rates the Plan mode offers, in menu order (no 30, no 60).
inline constexpr std::array<double, 6> fpsChoices{23.976, 24, 25, 29.97, 50, 59.94};

/// The sixteen inputs of the Plan mode, with their first-launch values. Every
/// figure of the mode is derived from them, never stored.
struct PlanInputs {
    std::string codecID = "xavci_4k";
    std::string resolutionID = "uhd";
    double fps = 23.976;
    /// Used only by the "custom" codec.
    double customMbps = 100;
    double hoursPerDay = 3;
    std::int64_t cameras = 1;
    std::int64_t days = 1;
    /// The first copy included.
    std::int64_t copies = 3;
    std::int64_t audioChannels = 0;
    /// Headroom on the drives, in percent.
    double margin = 15;
    std::string cardFamilyID = "xqd";
    /// One of the family's capacities; 0 stands for "Custom…".
    std::int64_t cardGB = 120;
    std::int64_t customCardGB = 120;
    std::int64_t holdDays = 2;
    std::string production;
    /// Below 1: the calculated number of cards applies.
    std::int64_t manualCards = 0;

    /// The planner's input; the custom rate only for the "custom" codec.
    DITKit::StorageCalculator::Plan plan() const;
    /// `cardGB`, or `customCardGB` while "Custom…" is chosen.
    std::int64_t capacityInUse() const;
    /// `manualCards` when it is 1 or more.
    std::optional<std::int64_t> manualCount() const;

    /// Absent when the planner does not know the codec or the frame size.
    std::optional<DITKit::StorageCalculator::Estimate> estimate() const;
    /// Absent without an estimate, or when the planner makes no rotation
    /// (a capacity below 1 GB, no positive data rate).
    std::optional<DITKit::StorageCalculator::CardPlan> cardPlan() const;

    /// The storage-plan report of these inputs; absent without an estimate.
    /// An empty production counts as none; one of spaces stays a title.
    std::optional<DITKit::Report> buildReport() const;
    /// "Storage Plan", or "Storage Plan — " and the production.
    std::string mailSubject() const;

    friend bool operator==(const PlanInputs&, const PlanInputs&) = default;
};

/// The capacity in use once the card family has changed to `familyID`: the
/// current one when it is "Custom…" (0) or the family offers it, else the
/// family's first capacity, or "Custom…" for an unknown or empty family.
std::int64_t capacityAfterFamilyChange(const std::string& familyID, std::int64_t cardGB);

} // namespace brenlo_app
