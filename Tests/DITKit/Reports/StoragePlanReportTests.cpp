/*
 * Checks the storage plan report, which puts a plan, its estimate and an optional card part into
 * summary fields and an equipment table. The inputs are printed from the plan as entered, while
 * the sizes come from the estimate, so tests may pair a plan with figures made for another one.
 * Optional lines shift the positions of the later ones, which matters wherever a field is read by
 * index.
 */
#include "DITKit/Planning/StorageCalculator.h"
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/UserIdentity.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

using namespace DITKit;
using namespace DITKit::StorageCalculator;
using Field = Report::Field;

namespace {

// The numbers after the frame rate are, as the report prints them, 10 hours a day, 2 cameras, 5
// days, 3 copies, 2 sound channels and 15% headroom.
Plan twoCameraShoot() {
    return Plan{"prores_hq", "uhd", 23.976, std::nullopt, 10, 2, 5, 3, 2, 15};
}

// Uses the 316.8 GB/hour of twoCameraShoot(), so both must change together. A nullopt count keeps
// the calculated number of cards; a value replaces it.
Report::CardPart cfexpressCards(std::optional<std::int64_t> overrideCount) {
    return {"CFexpress Type B", 512, *cardPlan(316.8, 10, 2, 5, 2, 512), overrideCount};
}

// Finds a table row by its first cell; an item that is not listed gives an empty vector.
std::vector<std::string> row(const Report& report, const std::string& item) {
    for (const auto& cells : report.table->rows) {
        if (cells.front() == item) {
            return cells;
        }
    }
    return {};
}

} // namespace

TEST(StoragePlanReport, ShowsTheFiguresWithTheirDerivation) {
    const auto plan = twoCameraShoot();
    const auto before = std::chrono::system_clock::now();
    const auto report = Report::storagePlan(std::string("Marrowdene"), plan, *estimate(plan),
                                            cfexpressCards(std::nullopt));

    EXPECT_EQ(report.title, "Storage Plan");
    EXPECT_EQ(report.subtitle, "Marrowdene");
    EXPECT_EQ(report.tool, "corvessa 0.1.0");
    EXPECT_LE(before, report.generatedAt);
    // The figures follow from each other: 704 Mbps is 316.8 GB/hour, and 100 camera hours give
    // 31.68 TB. Two sound channels over 50 hours add about 0.05 TB, hence 31.73 TB. Three copies
    // with 15% on top make 109.47 TB.
    const std::vector<Field> summary{
        {"Production", "Marrowdene"},
        {"Recording format", "ProRes 422 HQ · UHD 3840×2160 · 23.976 fps"},
        {"Data rate", "704 Mbps — 316.8 GB/hour per camera"},
        {"Shooting plan", "10.0 h/day × 2 cameras × 5 days"},
        {"Sound recorder", "2 channels 24-bit/48k"},
        {"Backup policy", "3 copies on separate drives · 15% headroom"},
        {"Footage (one copy)", "31.73 TB"},
        {"Total data incl. copies", "109.47 TB"},
        {"Prepared by", UserIdentity::current().fullName},
    };
    EXPECT_EQ(report.summary, summary);
    // One copy with margin is 31.73 × 1.15 = 36.49 TB, so it needs two 20 TB drives, and three
    // copies need six. Cards: 7 per camera and day × 2 cameras × 2 days held = 28, plus 2 spares =
    // 30.
    const Report::Table table{
        {"Item", "Quantity", "Notes"},
        {{"Hard drives", "6 × 20 TB",
          "2 per copy × 3 copies; each copy holds 36.49 TB incl. margin"},
         {"Camera cards", "30 × CFexpress Type B 512 GB",
          "≈92 min/card · 7 per camera/day · held 2 days until backups verified · incl. 2 "
          "spares"}},
        {1, 2}};
    EXPECT_EQ(report.table, table) << "the card type and the derivation are shown whole in the PDF";
}

TEST(StoragePlanReport, AManualCardCountIsShownBesideTheCalculatedOne) {
    const auto plan = twoCameraShoot();
    const auto report =
        Report::storagePlan(std::nullopt, plan, *estimate(plan), cfexpressCards(40));
    // The manual count takes the Quantity cell, and the calculated 30 moves into the notes.
    EXPECT_EQ(row(report, "Camera cards"),
              (std::vector<std::string>{
                  "Camera cards", "40 × CFexpress Type B 512 GB",
                  "≈92 min/card · 7 per camera/day · held 2 days until backups verified · count "
                  "set manually (calculated: 30 incl. 2 spares)"}));
}

TEST(StoragePlanReport, SingularsAbsentLinesAndThePlanAsEntered) {
    // 2.25 hours and 12.5% lie exactly halfway between two printable values and come out as 2.2
    // and 12, the even neighbour. With no production and no sound channels those two lines are
    // gone, so the shooting plan is at index 2 and the footage at index 4.
    Plan plan{"xavci_4k", "uhd", 29.97, std::nullopt, 2.25, 1, 1, 1, 0, 12.5};
    const auto single = Report::storagePlan(
        std::nullopt, plan, *estimate(plan),
        Report::CardPart{"XQD", 120, *cardPlan(135, 2.25, 1, 1, 1, 120), std::nullopt});
    EXPECT_EQ(single.subtitle, std::nullopt);
    EXPECT_EQ(single.fileBase(), "Storage_Plan");
    EXPECT_EQ(single.summary.front(), Field("Recording format", "XAVC-I 4K (FX9/FX6) · 29.97 fps"));
    EXPECT_EQ(single.summary[2], Field("Shooting plan", "2.2 h/day × 1 camera × 1 day"));
    EXPECT_EQ(single.summary[3],
              Field("Backup policy", "1 copies on separate drives · 12% headroom"));
    EXPECT_EQ(single.summary[4], Field("Footage (one copy)", "304 GB"));
    EXPECT_EQ(
        row(single, "Camera cards")[2],
        "≈51 min/card · 3 per camera/day · held 1 day until backups verified · incl. 1 spare");

    // Cameras and days as entered, though the planner counts at least one of each.
    plan.cameras = 0;
    plan.days = 0;
    // This codec is printed by its bare identifier, not by a display name.
    plan.codecID = "arriraw";
    const auto unknown =
        Report::storagePlan(std::string(), plan, *estimate(twoCameraShoot()), std::nullopt);
    EXPECT_EQ(unknown.subtitle, "") << "an empty production is still a subtitle";
    // An empty production gives an empty subtitle but no Production line, unlike the empty project
    // of an offload report.
    EXPECT_EQ(unknown.summary.front(), Field("Recording format", "arriraw · 29.97 fps"));
    EXPECT_EQ(unknown.summary[2], Field("Shooting plan", "2.2 h/day × 0 cameras × 0 days"));
    EXPECT_EQ(unknown.table->rows.size(), 1u) << "no card part, no card row";

    // An estimate made for another plan may give more drives than a count holds.
    plan.copies = std::numeric_limits<std::int64_t>::max();
    const auto endless =
        Report::storagePlan(std::nullopt, plan, *estimate(twoCameraShoot()), std::nullopt);
    // Two drives per copy times 2^63 - 1 copies does not fit a 64-bit signed count. The product is
    // printed as 2^64, which is what doubling gives once the copies are rounded to a
    // floating-point number.
    EXPECT_EQ(row(endless, "Hard drives")[1], "18446744073709551616 × 20 TB");
}

TEST(StoragePlanReport, SizesSwitchToTerabytesAtAThousandGigabytes) {
    const auto plan = twoCameraShoot();
    auto figures = *estimate(plan);
    // Here 1 TB is 1000 GB, not 1024 as in humanBytes. The unit is chosen before rounding, so
    // 999.6 prints as 1000 GB.
    const std::pair<double, const char*> cases[]{
        {999.4, "999 GB"}, {999.6, "1000 GB"}, {1000, "1.00 TB"}, {1500, "1.50 TB"}, {0, "0 GB"}};
    for (const auto& [gigabytes, text] : cases) {
        figures.shootGB = gigabytes;
        const auto report = Report::storagePlan(std::nullopt, plan, figures, std::nullopt);
        EXPECT_EQ(report.summary[5], Field("Footage (one copy)", text));
    }
}

TEST(StoragePlanReport, NumbersKeepAPointInADecimalCommaLocale) {
    TestSupport::TemporaryFolder folder;
    if (!TestSupport::selectDecimalCommaLocale(folder)) {
        GTEST_SKIP() << "no locale with a decimal comma could be built";
    }
    const auto plan = twoCameraShoot();
    const auto report =
        Report::storagePlan(std::nullopt, plan, *estimate(plan), cfexpressCards(std::nullopt));
    // The report's strings exist by now, so the locale can go back before the checks and does not
    // reach later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(report.summary[0].value, "ProRes 422 HQ · UHD 3840×2160 · 23.976 fps");
    EXPECT_EQ(report.summary[1].value, "704 Mbps — 316.8 GB/hour per camera");
    EXPECT_EQ(report.summary[5].value, "31.73 TB");
    EXPECT_EQ(report.table->rows[0][2],
              "2 per copy × 3 copies; each copy holds 36.49 TB incl. margin");
}
