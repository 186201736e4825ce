/*
 * Checks the plan form's values on their own, with no settings, model or platform involved. A
 * default PlanInputs is already complete, and its methods derive results on request: estimate()
 * needs a known codec and frame size, cardPlan() also needs a capacity and a rate above 0, and
 * buildReport() needs the estimate. The tests change a few fields, often on a copy, and look at
 * which results move or come back empty.
 */
#include "brenlo-app/Core/Plan/PlanInputs.h"

#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

TEST(PlanInputs, FamilyChangeKeepsAnOfferedCapacityElseTakesTheFirst) {
    struct Case {
        // 0 stands for "Custom…", both here and in the expected result.
        std::int64_t cardGB;
        const char* newFamily;
        std::int64_t expected;
    };
    const Case cases[] = {
        // XQD 120 GB to families without 120 GB.
        {120, "cfexpress_b", 128},
        {120, "cfexpress_a", 80},
        {120, "sxs", 32},
        // A family that offers the capacity keeps it.
        {160, "cfexpress_a", 160},
        {64, "sd", 64},
        {512, "axs", 512},
        // "Custom…" stays.
        {0, "cfexpress_b", 0},
        {0, "no-such-family", 0},
        // No family: "Custom…".
        {120, "no-such-family", 0},
        {120, "", 0},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(capacityAfterFamilyChange(each.newFamily, each.cardGB), each.expected)
            << each.cardGB << " GB to " << each.newFamily;
    }
}

TEST(PlanInputs, TheCustomRateReachesThePlannerOnlyForTheCustomCodec) {
    PlanInputs inputs;
    inputs.customMbps = 250;
    EXPECT_EQ(inputs.plan().customMbps, std::nullopt);
    // 300 Mb/s is the default codec's own rate at the default frame size and fps, so the 250 set
    // above has no effect yet.
    EXPECT_DOUBLE_EQ(inputs.estimate()->videoMbps, 300);

    inputs.codecID = "custom";
    EXPECT_EQ(inputs.plan().customMbps, 250);
    EXPECT_DOUBLE_EQ(inputs.estimate()->videoMbps, 250);

    const auto plan = inputs.plan();
    EXPECT_EQ(plan.resolutionID, "uhd");
    EXPECT_EQ(plan.fps, 23.976);
    EXPECT_EQ(plan.hoursPerDay, 3);
    EXPECT_EQ(plan.copies, 3);
    EXPECT_EQ(plan.marginPercent, 15);
}

TEST(PlanInputs, EstimateNeedsAKnownCodecAndFrameSizeAndTheCardsAPositiveCapacity) {
    PlanInputs inputs;
    EXPECT_TRUE(inputs.estimate());
    EXPECT_TRUE(inputs.cardPlan());

    auto unknownFrameSize = inputs;
    // Needed even though this codec ignores the frame size.
    unknownFrameSize.resolutionID = "vga";
    EXPECT_FALSE(unknownFrameSize.estimate());
    EXPECT_FALSE(unknownFrameSize.cardPlan());

    auto unknownCodec = inputs;
    unknownCodec.codecID = "betacam";
    EXPECT_FALSE(unknownCodec.estimate());

    // A cardGB of 0 hands over to customCardGB. With both at 0 the estimate stands, but no card
    // plan can be made.
    auto customCapacity = inputs;
    customCapacity.cardGB = 0;
    customCapacity.customCardGB = 0;
    EXPECT_TRUE(customCapacity.estimate());
    EXPECT_FALSE(customCapacity.cardPlan());
    customCapacity.customCardGB = 256;
    EXPECT_EQ(customCapacity.capacityInUse(), 256);
    // Only 95% of a card counts as usable: 256 GB gives 243.2 GB.
    EXPECT_DOUBLE_EQ(customCapacity.cardPlan()->usableGB, 256 * 0.95);

    // A rate of 0 still gives an estimate, but no card plan.
    auto noRate = inputs;
    noRate.codecID = "custom";
    noRate.customMbps = 0;
    EXPECT_TRUE(noRate.estimate());
    EXPECT_FALSE(noRate.cardPlan());
}

TEST(PlanInputs, ReportCarriesTheCardsTheManualCountAndTheProduction) {
    PlanInputs inputs;
    ASSERT_TRUE(inputs.buildReport());
    const auto plain = *inputs.buildReport();
    EXPECT_EQ(plain.title, "Storage Plan");
    EXPECT_EQ(plain.subtitle, std::nullopt);
    EXPECT_EQ(plain.fileBase(), "Storage_Plan");
    // The row count must be certain before rows[1] is read below.
    ASSERT_EQ(plain.table->rows.size(), 2U);
    EXPECT_EQ(plain.table->rows[1][1], "5 × XQD 120 GB");

    inputs.manualCards = 12;
    inputs.production = "Night Shoot";
    const auto manual = *inputs.buildReport();
    EXPECT_EQ(manual.subtitle, "Night Shoot");
    EXPECT_EQ(manual.fileBase(), "Storage_Plan_Night_Shoot");
    EXPECT_EQ(manual.table->rows[1][1], "12 × XQD 120 GB");
    EXPECT_NE(manual.table->rows[1][2].find("calculated: 5"), std::string::npos);

    // A title of spaces is a title.
    inputs.production = "   ";
    EXPECT_EQ(inputs.buildReport()->subtitle, "   ");

    // The card plan doesn't depend on the family, so it survives an unknown one; the report then
    // leaves out the card row.
    auto unknownFamily = inputs;
    unknownFamily.cardFamilyID = "floppy";
    ASSERT_TRUE(unknownFamily.cardPlan());
    EXPECT_EQ(unknownFamily.buildReport()->table->rows.size(), 1U);

    // This copy still has the manual count of 12, which doesn't bring the card row back when there
    // is no card plan.
    auto noCardPlan = inputs;
    noCardPlan.cardGB = 0;
    noCardPlan.customCardGB = 0;
    EXPECT_EQ(noCardPlan.buildReport()->table->rows.size(), 1U);

    auto noEstimate = inputs;
    noEstimate.resolutionID = "vga";
    EXPECT_FALSE(noEstimate.buildReport());
}

TEST(PlanInputs, MailSubjectNamesTheProduction) {
    PlanInputs inputs;
    EXPECT_EQ(inputs.mailSubject(), "Storage Plan");
    inputs.production = "Night Shoot";
    EXPECT_EQ(inputs.mailSubject(), "Storage Plan — Night Shoot");
}

} // namespace
} // namespace brenlo_app
