/*
 * Compares the texts PlanText makes for the Plan page with the exact expected strings. Single
 * figures are formatted from hand-filled planner results, so each number in a string can be
 * followed to one field. The display as a whole is built from PlanInputs and checked for which
 * parts it shows.
 */
#include "QtPrinters.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Plan/PlanTexts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace brenlo_app {
namespace {

namespace Planner = DITKit::StorageCalculator;

TEST(PlanText, SizesTurnToTerabytesAtTheUnroundedThousand) {
    struct Case {
        double gigabytes;
        const char* text;
    };
    // The unit is chosen before rounding: 999.6 is below 1000, stays in gigabytes and then rounds
    // up to "1000 GB". From 1000 on the value is divided by 1000 and given two decimals, so
    // 1234567 becomes 1234.57 TB.
    const Case cases[] = {
        {0, "0 GB"},       {405, "405 GB"},   {999.4, "999 GB"},   {999.6, "1000 GB"},
        {1000, "1.00 TB"}, {1500, "1.50 TB"}, {37200, "37.20 TB"}, {1234567, "1234.57 TB"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(PlanText::tb(each.gigabytes).toStdString(), each.text) << each.gigabytes;
    }
}

TEST(PlanText, ChoicesAndSteppedValues) {
    // Frame rates show just the decimals they have, hours have one decimal even when whole, and
    // margins have none.
    EXPECT_EQ(PlanText::fps(23.976), "23.976 fps");
    EXPECT_EQ(PlanText::fps(24), "24 fps");
    EXPECT_EQ(PlanText::fps(29.97), "29.97 fps");
    EXPECT_EQ(PlanText::fps(59.94), "59.94 fps");
    EXPECT_EQ(PlanText::capacity(120), "120 GB");
    EXPECT_EQ(PlanText::hours(3), "3.0 h");
    EXPECT_EQ(PlanText::hours(0.5), "0.5 h");
    EXPECT_EQ(PlanText::margin(15), "15 %");
    EXPECT_EQ(PlanText::margin(0), "0 %");
}

TEST(PlanText, CardFigures) {
    Planner::CardPlan rotation;
    rotation.usableGB = 114;
    // Rounded to whole minutes in the text: 50.666 gives 51.
    rotation.minutesPerCard = 50.666;
    rotation.cardsPerCameraPerDay = 2;
    rotation.effectiveHoldDays = 2;
    rotation.rotationCards = 6;
    rotation.spares = 3;
    EXPECT_EQ(PlanText::runtimePerCard(rotation), "≈ 51 min  (114 GB usable)");
    // The day total is the per-camera figure times the cameras: 2 × 3 = 6.
    EXPECT_EQ(PlanText::cardsPerCameraPerDay(rotation, 3), "2   (6/day total)");
    EXPECT_EQ(PlanText::cardsToOwn(rotation, std::nullopt), "9   (6 in 2-day rotation + 3 spares)");
    // A manual count equal to the calculated 6 + 3 = 9 is still marked as set manually; having a
    // value decides, not a difference.
    EXPECT_EQ(PlanText::cardsToOwn(rotation, 9), "9   (set manually — calc says 9)");
    EXPECT_EQ(PlanText::cardsToOwn(rotation, 12), "12   (set manually — calc says 9)");

    rotation.rotationCards = 4;
    rotation.effectiveHoldDays = 1;
    rotation.spares = 1;
    EXPECT_EQ(PlanText::cardsToOwn(rotation, std::nullopt), "5   (4 in 1-day rotation + 1 spare)");
    // The singular is for exactly 1, so 0 takes the plural.
    rotation.spares = 0;
    EXPECT_EQ(PlanText::cardsToOwn(rotation, std::nullopt), "4   (4 in 1-day rotation + 0 spares)");
}

TEST(PlanText, StorageFigures) {
    Planner::Estimate estimate;
    estimate.videoMbps = 300;
    estimate.gbPerHour = 135;
    estimate.gbPerDay = 405;
    estimate.totalAllCopiesGB = 37200;
    // Two drives of 8 TB for each copy.
    estimate.drivesPerCopy = {2, 8};
    EXPECT_EQ(PlanText::rateBadge(estimate), "300 Mbps · 135.0 GB/hr per camera");
    EXPECT_EQ(PlanText::dayBadge(estimate), "405 GB / day");
    EXPECT_EQ(PlanText::drivesPerCopy(estimate), "2 × 8 TB");
    // The drive count is 2 per copy × 3 copies = 6. The figure in brackets is the data, 37200 GB,
    // and not the 48 TB those drives could hold.
    EXPECT_EQ(PlanText::totalToPurchase(estimate, 3), "6 × 8 TB   (37.20 TB)");
}

TEST(PlanText, TheDisplayShowsOnlyWhatThePlannerKnows) {
    const PlanInputs defaults;
    const auto shown = PlanText::display(defaults);
    EXPECT_FALSE(shown.showsResolution) << "this codec has one frame size";
    EXPECT_FALSE(shown.showsBitrate);
    EXPECT_EQ(shown.codecNote, "Class 300; 600 Mbps at 50/59.94p");
    ASSERT_TRUE(shown.cards);
    EXPECT_FALSE(shown.cards->manualCount);
    ASSERT_TRUE(shown.storage);
    // Dereferencing the estimate relies on the default inputs having one.
    EXPECT_EQ(shown.storage->totalToPurchase,
              PlanText::totalToPurchase(*defaults.estimate(), defaults.copies));

    auto manual = defaults;
    manual.manualCards = 12;
    ASSERT_TRUE(PlanText::display(manual).cards);
    EXPECT_TRUE(PlanText::display(manual).cards->manualCount);

    auto custom = defaults;
    custom.codecID = "custom";
    EXPECT_TRUE(PlanText::display(custom).showsBitrate);

    auto unknown = defaults;
    // Comparing with an empty PlanDisplay covers every field at once, so nothing may be left over
    // from the other inputs, which are still valid.
    unknown.codecID = "betacam";
    EXPECT_EQ(PlanText::display(unknown), PlanDisplay{}) << "no figure, no note, no picker";

    // An unknown family has no sizes of its own but still offers the custom entry, whose value is
    // 0.
    EXPECT_EQ(PlanText::capacityChoices("floppy"), (std::vector<CapacityChoice>{{"Custom…", 0}}));
    const auto xqd = PlanText::capacityChoices("xqd");
    ASSERT_GE(xqd.size(), 2u);
    EXPECT_EQ(xqd.front(), (CapacityChoice{"64 GB", 64}));
    EXPECT_EQ(xqd.back(), (CapacityChoice{"Custom…", 0}));
}

TEST(PlanText, ProductsBeyondTheIntegerRangeAreShownRounded) {
    Planner::CardPlan rotation;
    rotation.cardsPerCameraPerDay = 4;
    const auto text =
        PlanText::cardsPerCameraPerDay(rotation, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(text, "4   (-36893488147419103232/day total)");
}

TEST(PlanText, FiguresKeepTheirPointUnderADecimalCommaLocale) {
    TestSupport::TemporaryFolder folder;
    if (!TestSupport::selectDecimalCommaLocale(folder)) {
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    }
    EXPECT_EQ(PlanText::tb(1500), "1.50 TB");
    EXPECT_EQ(PlanText::fps(23.976), "23.976 fps");
    EXPECT_EQ(PlanText::hours(3), "3.0 h");
    // The locale belongs to the whole process, so it is set back for the tests that follow. The
    // checks above are expectations, which do not return early and skip this line.
    std::setlocale(LC_ALL, "C");
}

} // namespace
} // namespace brenlo_app
