/*
 * Tests the page shown while an offload runs, by feeding it scripted progress records and
 * comparing its labels, bar and badges with each one. Records reach the view model after a delay,
 * so each check waits for its record first. The second test follows a cancelled run from the
 * progress page to the result page and back to setup.
 */
#include "OffloadScreenFixture.h"
#include "brenlo-app/Widgets/Offload/OffloadProgressPage.h"
#include "brenlo-app/Widgets/Offload/OffloadResultPage.h"

#include <QProgressBar>

namespace brenlo_app {
namespace {

using DITKit::OffloadProgress;
using Phase = DITKit::OffloadProgress::Phase;
using Stage = OffloadViewModel::Stage;

TEST_F(OffloadScreenTest, ProgressShowsThePhaseTheTruncatedShareAndTheCounts) {
    auto screen = makeScreen();
    chooseCard(*screen, makeCard());
    addDrive(*screen, root / "Shuttle A");
    addDrive(*screen, root / "Shuttle B");
    QTest::mouseClick(child<QPushButton>(*setupPageOf(*screen), "startButton"), Qt::LeftButton);
    auto* page = progressPageOf(*screen);
    // The page is shown directly after the click, without waiting for the engine.
    ASSERT_EQ(screen->currentPage(), page);

    // Before the first record.
    EXPECT_EQ(child<QLabel>(*page, "phaseLabel")->text(), "Finishing…");
    EXPECT_EQ(child<QLabel>(*page, "percentLabel")->text(), "0%");
    EXPECT_EQ(child<QProgressBar>(*page, "progressBar")->value(), 0);
    EXPECT_FALSE(child<QWidget>(*page, "badgeRow")->isVisible());
    EXPECT_FALSE(child<ElidedLabel>(*page, "currentFile")->isVisible());

    struct Row {
        OffloadProgress record;
        QString phase;
        QString percent;
        QStringList badges;
    };
    // The share is taken from the bytes and cut, not rounded: 999 of 1000 is 99.9 and shows 99%,
    // so 100% cannot appear early. With 0 of 0 bytes it is 0%. In the report row 1536 << 20 is 1.5
    // GB and still fits an int, while 10 << 30 would not, hence the LL.
    const Row rows[]{
        {{Phase::scanning, std::nullopt, 0, 0, 0, 0},
         "Scanning source…",
         "0%",
         {"0/0 files", "0 B / 0 B", "2 drives"}},
        {{Phase::copying, "CLIPS/C0001.mov", 0, 3, 29, 100},
         "Copying to all drives…",
         "29%",
         {"0/3 files", "29 B / 100 B", "2 drives"}},
        {{Phase::verifying, "CLIPS/C0002.mov", 1, 3, 999, 1000},
         "Verifying checksums…",
         "99%",
         {"1/3 files", "999 B / 1000 B", "2 drives"}},
        {{Phase::writingReport, std::nullopt, 3, 3, 1536 << 20, 10LL << 30},
         "Writing hash report…",
         "15%",
         {"3/3 files", "1.5 GB / 10.0 GB", "2 drives"}},
        {{Phase::done, std::nullopt, 3, 3, 300, 300},
         "Finishing…",
         "100%",
         {"3/3 files", "300 B / 300 B", "2 drives"}},
    };
    for (const auto& row : rows) {
        script.report(row.record);
        // Neighbouring rows differ, so the wait cannot be met by the record before.
        ASSERT_TRUE(waitUntil([&] { return viewModelOf(*screen)->progress() == row.record; }));
        EXPECT_EQ(child<QLabel>(*page, "phaseLabel")->text(), row.phase);
        EXPECT_EQ(child<QLabel>(*page, "percentLabel")->text(), row.percent);
        // Dropping the percent sign turns "29%" into 29, so bar and label must show the same
        // number.
        EXPECT_EQ(child<QProgressBar>(*page, "progressBar")->value(),
                  row.percent.chopped(1).toInt());
        EXPECT_TRUE(child<QWidget>(*page, "badgeRow")->isVisible());
        EXPECT_EQ(textsOf(*page, {"filesBadge", "bytesBadge", "drivesBadge"}), row.badges);
        // Scanning, writing the report and done name no file, and then the line is hidden rather
        // than left with the last name.
        EXPECT_EQ(child<ElidedLabel>(*page, "currentFile")->isVisible(),
                  row.record.currentFile.has_value());
        if (row.record.currentFile) {
            EXPECT_EQ(child<ElidedLabel>(*page, "currentFile")->text(),
                      QString::fromStdString(*row.record.currentFile));
        }
    }
}

TEST_F(OffloadScreenTest, CancelKeepsTheProgressUntilTheRunEndsThenShowsWhy) {
    auto screen = makeScreen();
    chooseCard(*screen, makeCard());
    addDrive(*screen, root / "Shuttle A");
    QTest::mouseClick(child<QPushButton>(*setupPageOf(*screen), "startButton"), Qt::LeftButton);
    auto* page = progressPageOf(*screen);
    // Cancelling starts from a run that has reported, so there is progress on the page to keep.
    script.report({Phase::copying, "CLIPS/C0001.mov", 0, 3, 0, 300});
    ASSERT_TRUE(waitUntil([&] { return viewModelOf(*screen)->progress().has_value(); }));

    QTest::mouseClick(child<QPushButton>(*page, "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(screen->currentPage(), page) << "until the run's last event";
    EXPECT_TRUE(child<QPushButton>(*page, "cancelButton")->isEnabled());
    // The test never finishes the script itself; the cancel alone has to bring the run to its end.
    ASSERT_TRUE(waitUntil([&] { return stage(*screen) == Stage::finished; }));
    EXPECT_EQ(screen->currentPage(), resultPageOf(*screen));
    EXPECT_TRUE(screen->isTopBarShown());
    EXPECT_TRUE(child<Card>(*resultPageOf(*screen), "failurePanel")->isVisible());
    EXPECT_EQ(child<QLabel>(*resultPageOf(*screen), "failureText")->text(), "Offload cancelled.");

    // "New Offload" returns to the setup page with the choices kept.
    QTest::mouseClick(screen->topBarButton(), Qt::LeftButton);
    EXPECT_EQ(screen->currentPage(), setupPageOf(*screen));
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_EQ(driveRowsOf(*setupPageOf(*screen)).size(), 1u);
    // The start button works at once, so another run needs no new choice of card or drive.
    EXPECT_TRUE(child<QPushButton>(*setupPageOf(*screen), "startButton")->isEnabled());
}

} // namespace
} // namespace brenlo_app
