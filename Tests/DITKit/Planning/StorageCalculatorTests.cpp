/*
 * Checks the planner's tables and its arithmetic, from a codec's data rate through the volume of a
 * shoot to the drives and cards to buy. Results are compared as exact doubles, so a change in the
 * order of operations can break a test even if the formula stays equal on paper. One sample shoot
 * serves as the base, and most estimate tests change single fields of it. Input that is unknown,
 * not finite or too large for a 64-bit count has to give an absent result, while counts below one
 * are raised to one.
 */
#include "DITKit/Planning/StorageCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DITKit;
using namespace DITKit::StorageCalculator;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

/// ProRes 422 HQ, UHD, 23.976 fps, 10 h/day, 2 cameras, 5 days, 3 copies,
/// 2 sound channels, 15 % headroom.
Plan twoCameraShoot() {
    // The values go in by position, and cameras, days and copies are neighbouring whole numbers:
    // swapping two would compile and give another shoot. The empty fourth value is the custom
    // bitrate.
    return Plan{"prores_hq", "uhd", 23.976, std::nullopt, 10, 2, 5, 3, 2, 15};
}

} // namespace

TEST(StorageCalculator, TablesListTheirEntriesInMenuOrder) {
    std::vector<std::string> codecIDs;
    for (const auto& entry : codecs()) {
        codecIDs.push_back(entry.id);
    }
    EXPECT_EQ(codecIDs,
              (std::vector<std::string>{"prores_proxy", "prores_lt", "prores_422", "prores_hq",
                                        "prores_4444", "dnxhr_lb", "dnxhr_sq", "dnxhr_hq",
                                        "xavci_4k", "xavci_hd", "xavcl_4k", "custom"}));
    EXPECT_EQ(codec("xavci_4k"), (Codec{"xavci_4k", "XAVC-I 4K (FX9/FX6)", TieredRate{300, 600},
                                        false, "Class 300; 600 Mbps at 50/59.94p"}));
    EXPECT_EQ(codec("custom")->name, "Custom bitrate…");
    EXPECT_EQ(codec("dnxhr_sq")->note, "approx");
    // IDs match with their letter case; the tests for "4k" and "cfexpress" below show that the
    // start of an ID is not enough either.
    EXPECT_EQ(codec("PRORES_HQ"), std::nullopt);

    const auto& sizes = Resolution::all();
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], Resolution::hd());
    EXPECT_EQ(Resolution::dci4k(), (Resolution{"4kdci", "4K DCI 4096×2160", 4096, 2160}));
    EXPECT_EQ(sizes[3], (Resolution{"8k", "8K 7680×4320", 7680, 4320}));
    EXPECT_EQ(resolution("uhd"), Resolution::uhd());
    EXPECT_EQ(resolution("4k"), std::nullopt);

    ASSERT_EQ(cardTypes().size(), 7u);
    EXPECT_EQ(cardTypes().front().id, "cfexpress_a");
    EXPECT_EQ(cardTypes().back(), (CardType{"microsd", "microSD", {64, 128, 256, 512, 1024}}));
    EXPECT_EQ(cardType("sxs"), (CardType{"sxs", "SxS", {32, 64, 128, 256}}));
    EXPECT_EQ(cardType("cfexpress"), std::nullopt);
}

TEST(StorageCalculator, DataRateFollowsTheCodecsModel) {
    struct Case {
        const char* codecID;
        const Resolution& size;
        double fps;
        std::optional<double> custom;
        double mbps;
    };
    // The tiered codec ignores the frame size and changes rate just above 31 fps: 31 still gives
    // 300, 31.01 gives 600. A custom codec without a bitrate falls back to 100.
    const Case cases[]{
        {"prores_hq", Resolution::uhd(), 23.976, std::nullopt, 704},
        // Scaled from 23.976, not 24: 117 × 25 ÷ 23.976.
        {"prores_422", Resolution::hd(), 25, std::nullopt, 121.996996996997},
        {"xavci_4k", Resolution::hd(), 59.94, std::nullopt, 600},
        {"xavci_4k", Resolution::uhd8k(), 29.97, std::nullopt, 300},
        {"xavci_4k", Resolution::uhd(), 31, std::nullopt, 300},
        {"xavci_4k", Resolution::uhd(), 31.01, std::nullopt, 600},
        {"custom", Resolution::uhd(), 25, std::nullopt, 100},
        {"custom", Resolution::uhd(), 25, 250.0, 250},
        {"prores_hq", Resolution::uhd(), 23.976, 250.0, 704}, // only the custom format reads it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mbps(*codec(c.codecID), c.size, c.fps, c.custom), c.mbps)
            << c.codecID << " at " << c.fps;
    }
}

TEST(StorageCalculator, EstimateOfATwoCameraShoot) {
    const auto result = estimate(twoCameraShoot());
    ASSERT_TRUE(result);
    // 704 Mbps × 3600 s ÷ 8 ÷ 1000 = 316.8 GB per hour. Ten hours on two cameras make 6336 GB, and
    // the sound adds 10.368 GB to the day.
    EXPECT_EQ(result->videoMbps, 704);
    EXPECT_EQ(result->gbPerHour, 316.8);
    EXPECT_EQ(result->gbPerDay, 6346.368);
    // 31731.84 in decimal; this is the double the planner's order of operations gives.
    EXPECT_EQ(result->shootGB, 31731.840000000004);
    // 31731.84 × 1.15 for the headroom, then × 3 copies for the next line. One copy needs two
    // drives: a single 24 TB drive is too small, and 2 × 16 TB gives just 32000 GB.
    EXPECT_EQ(result->perCopyWithMarginGB, 36491.616);
    EXPECT_EQ(result->totalAllCopiesGB, 109474.848);
    EXPECT_EQ(result->drivesPerCopy, (DrivePlan{2, 20}));
}

TEST(StorageCalculator, EstimateRaisesOnlyCamerasDaysAndCopiesToOne) {
    auto plan = twoCameraShoot();
    plan.cameras = 1;
    plan.days = 1;
    plan.copies = 1;
    const auto one = estimate(plan);
    plan.cameras = 0;
    plan.days = -3;
    plan.copies = 0;
    // Zero cameras, minus three days and zero copies must equal one of each, field by field.
    EXPECT_EQ(estimate(plan), one);

    plan = twoCameraShoot();
    plan.audioChannels = 0;
    plan.marginPercent = 0;
    plan.hoursPerDay = 0;
    // Zero sound channels, headroom and hours are valid and stay zero, yet the plan still buys one
    // drive of the smallest size.
    const auto nothingRecorded = estimate(plan);
    ASSERT_TRUE(nothingRecorded);
    EXPECT_EQ(nothingRecorded->gbPerDay, 0);
    EXPECT_EQ(nothingRecorded->drivesPerCopy, (DrivePlan{1, 1}));
}

TEST(StorageCalculator, EstimateIsAbsentForUnknownIDsAndUnrepresentableCounts) {
    auto plan = twoCameraShoot();
    plan.codecID = "redcode";
    EXPECT_EQ(estimate(plan), std::nullopt);
    plan = twoCameraShoot();
    plan.codecID = "xavci_4k"; // ignores the frame size, yet needs a known one
    plan.resolutionID = "6k";
    EXPECT_EQ(estimate(plan), std::nullopt);

    // Each helper spoils one field of a good plan, so an absent estimate can be traced to that
    // field.
    const auto withFps = [](double fps) {
        auto p = twoCameraShoot();
        p.fps = fps;
        return p;
    };
    const auto withHours = [](double hours) {
        auto p = twoCameraShoot();
        p.hoursPerDay = hours;
        return p;
    };
    const auto withMargin = [](double margin) {
        auto p = twoCameraShoot();
        p.marginPercent = margin;
        return p;
    };
    auto customNaN = twoCameraShoot();
    customNaN.codecID = "custom";
    customNaN.customMbps = notANumber;
    auto endlessDays = twoCameraShoot();
    // The days alone would still fit, at about 2.8e18 drives of 24 TB per copy; the huge hours
    // push the count past the 64-bit limit of about 9.2e18.
    endlessDays.days = largest;
    endlessDays.hoursPerDay = 1e10;
    auto endlessCopies = twoCameraShoot();
    endlessCopies.copies = largest; // the drives to buy for all copies would not fit
    for (const auto& bad :
         {withFps(notANumber), withFps(infinity), withHours(notANumber), withHours(infinity),
          withMargin(notANumber), withMargin(-infinity), customNaN, endlessDays, endlessCopies}) {
        EXPECT_EQ(estimate(bad), std::nullopt) << bad.fps << " " << bad.hoursPerDay;
    }
}

TEST(StorageCalculator, DrivePlanTakesTheFewestDrivesThenTheLeastWaste) {
    // Pairs of gigabytes and {drives, TB each}. 30000 needs two drives, since one of 24 TB falls
    // short, and 16 TB is the smallest listed size that does it in two. For 100000, four drives of
    // 24 TB reach 96000, so it takes five, and 20 TB fits without waste.
    const std::pair<double, DrivePlan> cases[]{
        {0, {1, 1}},    {1000, {1, 1}},    {1000.001, {1, 2}},   {3000, {1, 4}},
        {5000, {1, 5}}, {30000, {2, 16}},  {36491.616, {2, 20}}, {24000, {1, 24}},
        {-500, {1, 1}}, {100000, {5, 20}},
    };
    for (const auto& [gigabytes, plan] : cases) {
        EXPECT_EQ(drivePlan(gigabytes), plan) << gigabytes;
    }
    // Too many 1 TB drives to count, still a count of 24 TB drives.
    EXPECT_EQ(drivePlan(1e22)->sizeTB, 24);
    // 1e30 GB is finite, but even 24 TB drives would number about 4e25, too many for a 64-bit
    // count.
    for (double bad : {notANumber, infinity, 1e30}) {
        EXPECT_EQ(drivePlan(bad), std::nullopt) << bad;
    }
}

TEST(StorageCalculator, CardPlanHoldsCardsUntilTheBackupsAreVerified) {
    const auto plan = cardPlan(316.8, 10, 2, 5, 2, 512);
    ASSERT_TRUE(plan);
    // 95 % of 512 GB is usable. 486.4 ÷ 316.8 × 60 gives the minutes, and 3168 GB a day ÷ 486.4 =
    // 6.5 rounds up to 7 cards.
    EXPECT_EQ(plan->usableGB, 486.4);
    EXPECT_EQ(plan->minutesPerCard, 92.12121212121211);
    EXPECT_EQ(plan->cardsPerCameraPerDay, 7);
    EXPECT_EQ(plan->effectiveHoldDays, 2);
    // 7 cards × 2 cameras × 2 days held; the two spares come on top and make 30.
    EXPECT_EQ(plan->rotationCards, 28);
    EXPECT_EQ(plan->spares, 2);
    EXPECT_EQ(plan->totalToBuy(), 30);

    struct Hold {
        std::int64_t cameras, days, holdDays, heldFor, rotation, spares;
    };
    // Rotation is again 7 cards × cameras × days held, after the limits are applied: 7 × 2 × 5 =
    // 70 in the second row.
    const Hold holds[]{
        {2, 5, 0, 1, 14, 2}, // below a day counts as a day
        {2, 5, 9, 5, 70, 2}, // never longer than the shoot
        {2, 0, 3, 1, 14, 2}, // no shoot days count as one
        {0, 5, 2, 2, 14, 1}, // no cameras count as one, with one spare
    };
    for (const auto& h : holds) {
        const auto held = cardPlan(316.8, 10, h.cameras, h.days, h.holdDays, 512);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->effectiveHoldDays, h.heldFor) << h.holdDays;
        EXPECT_EQ(held->rotationCards, h.rotation) << h.holdDays;
        EXPECT_EQ(held->spares, h.spares) << h.cameras;
    }
    EXPECT_EQ(cardPlan(10, 0, 1, 1, 1, 512)->cardsPerCameraPerDay, 1) << "at least one card";
}

TEST(StorageCalculator, CardPlanIsAbsentWithoutCapacityOrRateOrRepresentableCounts) {
    struct Case {
        double rate, hours;
        std::int64_t cameras, days, holdDays, capacity;
    };
    // The row with largest / 7 is the tight one: times 7 cards it gives exactly the largest count,
    // so the rotation alone fits but no spare can be added. In the last row the cards per day
    // already overflow.
    const Case cases[]{
        {316.8, 10, 2, 5, 2, 0},         {316.8, 10, 2, 5, 2, -64},
        {0, 10, 2, 5, 2, 512},           {-1, 10, 2, 5, 2, 512},
        {notANumber, 10, 2, 5, 2, 512},  {infinity, 10, 2, 5, 2, 512},
        {316.8, infinity, 2, 5, 2, 512}, {316.8, notANumber, 2, 5, 2, 512},
        {316.8, 10, largest, 5, 2, 512}, {316.8, 10, largest / 7, 5, 1, 512},
        {316.8, 1e30, 2, 5, 2, 512},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardPlan(c.rate, c.hours, c.cameras, c.days, c.holdDays, c.capacity),
                  std::nullopt)
            << c.rate << " " << c.hours << " " << c.cameras << " " << c.capacity;
    }
}
