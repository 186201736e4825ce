/*
 * Checks the offload setup page as a user works it: choosing a card, adding and removing drives,
 * naming the reel, picking a checksum and starting. Clicks and keys go to the widgets, and the
 * results are read both from the page and from the view model behind it. The card's scan and the
 * start of a run finish later, so tests wait for the stage or the script before checking what
 * follows from them. The last test goes through the main window instead, to see what a change of
 * mode leaves behind.
 */
#include "DITKit/Offload/OffloadError.h"
#include "OffloadScreenFixture.h"
#include "brenlo-app/Core/Format.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Widgets/ContentView.h"
#include "brenlo-app/Widgets/SegmentedControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using Stage = OffloadViewModel::Stage;

// One pass through the page from empty to filled; each block builds on the state left by the block
// before, so the order of the steps matters.
TEST_F(OffloadScreenTest, SetupShowsTheCardItsScanAndTheDrives) {
    auto screen = makeScreen();
    auto* page = setupPageOf(*screen);
    EXPECT_EQ(screen->currentPage(), page);
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_EQ(child<PathField>(*page, "sourcePath")->text(), "No card selected");
    EXPECT_FALSE(child<SymbolLabel>(*page, "scanningLabel")->isVisible());
    EXPECT_FALSE(child<SymbolLabel>(*page, "cardFormatBadge")->isVisible());
    EXPECT_TRUE(child<QLabel>(*page, "drivesHint")->isVisible());
    EXPECT_EQ(child<QLabel>(*page, "drivesHint")->text(),
              "Add at least two drives for a safe, format-eligible offload.");
    EXPECT_TRUE(child<QLineEdit>(*page, "reelNameField")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(*page, "reelNameField")->placeholderText(), "A001_2026-06-06");
    EXPECT_EQ(child<SegmentedControl>(*page, "checksumPicker")->segments(),
              (QStringList{"xxhash64", "md5", "sha256"}));
    EXPECT_FALSE(child<SymbolLabel>(*page, "oneDriveWarning")->isVisible());
    EXPECT_FALSE(child<SymbolLabel>(*page, "startBlocker")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*page, "startButton")->isEnabled());

    const auto card = makeCard("A001", 1);
    // The click is written out here because chooseCard() waits until the scan is over, and the
    // scanning label could then no longer be seen.
    platform.answerNextChooser({card});
    QTest::mouseClick(child<QPushButton>(*page, "chooseButton"), Qt::LeftButton);
    EXPECT_TRUE(child<SymbolLabel>(*page, "scanningLabel")->isVisible());
    EXPECT_EQ(child<SymbolLabel>(*page, "scanningLabel")->text(), "Scanning…");
    EXPECT_EQ(child<PathField>(*page, "sourcePath")->text(), pathText(card));
    // The path and the default reel name come from the chosen folder alone, so they are there
    // before the scan has finished.
    EXPECT_EQ(child<QLineEdit>(*page, "reelNameField")->text(), Format::defaultReel(card));
    ASSERT_TRUE(waitUntil([&] { return stage(*screen) == Stage::setup; }));
    EXPECT_FALSE(child<SymbolLabel>(*page, "scanningLabel")->isVisible());
    QStringList badges;
    for (const auto* name : {"cardFormatBadge", "cardFilesBadge", "cardSizeBadge"}) {
        const auto* badge = child<SymbolLabel>(*page, name);
        EXPECT_TRUE(badge->isVisible());
        badges << badge->text();
    }
    // The card holds one clip of 100 bytes, made by makeCard("A001", 1).
    EXPECT_EQ(badges, (QStringList{"Generic", "1 files", "100 B"})) << "no singular";

    // The first drive swaps the hint for the warning and enables the start: one drive is enough to
    // copy, though not to format.
    addDrive(*screen, root / "Shuttle A");
    EXPECT_FALSE(child<QLabel>(*page, "drivesHint")->isVisible());
    EXPECT_TRUE(child<SymbolLabel>(*page, "oneDriveWarning")->isVisible());
    EXPECT_EQ(child<SymbolLabel>(*page, "oneDriveWarning")->text(),
              "One drive copies fine, but formatting stays locked until you add a second.");
    EXPECT_EQ(child<SymbolLabel>(*page, "oneDriveWarning")->color(), Theme::ColorRole::orange);
    EXPECT_TRUE(child<QPushButton>(*page, "startButton")->isEnabled());

    addDrive(*screen, root / "Shuttle B");
    // Shuttle A is added a second time on purpose, so three calls must leave two rows.
    addDrive(*screen, root / "Shuttle A");
    ASSERT_EQ(driveRowsOf(*page).size(), 2u) << "a folder already listed adds no row";
    EXPECT_FALSE(child<SymbolLabel>(*page, "oneDriveWarning")->isVisible());
    const auto* row = driveRowsOf(*page)[0];
    QStringList texts;
    for (const auto* label : row->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("Shuttle A"));
    EXPECT_EQ(row->findChild<ElidedLabel*>()->text(), pathText(root / "Shuttle A"));

    // This removes the row that the pointer above refers to, so from here on the rows are looked
    // up again each time.
    QTest::mouseClick(child<QToolButton>(*driveRowsOf(*page)[0], "removeButton"), Qt::LeftButton);
    ASSERT_EQ(driveRowsOf(*page).size(), 1u) << "the row goes at once";
    EXPECT_EQ(driveRowsOf(*page)[0]->findChild<ElidedLabel*>()->text(),
              pathText(root / "Shuttle B"));
    EXPECT_EQ(viewModelOf(*screen)->destinations(), std::vector<fs::path>{root / "Shuttle B"});

    auto* checksum = child<SegmentedControl>(*page, "checksumPicker");
    // Segments count from 0 in the order checked above: xxhash64, md5, sha256. Index 2 is
    // therefore sha256.
    QTest::mouseClick(checksum, Qt::LeftButton, {}, checksum->segmentRect(2).center());
    EXPECT_EQ(viewModelOf(*screen)->algorithm(), DITKit::HashAlgorithm::sha256);
}

// Types three reel names in turn and checks the button together with its reason, then starts the
// run from the keyboard with the last one, which is valid.
TEST_F(OffloadScreenTest, StartIsDisabledWithTheReasonUntilTheReelNameWillDo) {
    auto screen = makeScreen();
    auto* page = setupPageOf(*screen);
    chooseCard(*screen, makeCard());
    addDrive(*screen, root / "Shuttle A");
    auto* field = child<QLineEdit>(*page, "reelNameField");

    struct Row {
        QString typed;
        bool enabled;
        QString reason;
    };
    // The reason for a bad name is taken from the error itself, so the page must show the same
    // words the engine would use. For a good name the label is hidden and its text is empty.
    const Row rows[]{
        {"", false, "Enter a reel name to start."},
        {"../A001", false,
         QString::fromStdString(DITKit::OffloadError::invalidReelName("../A001").what())},
        {"A001", true, {}},
    };
    for (const auto& row : rows) {
        // Selecting all and pressing Backspace empties the field even in the first row, where
        // nothing is typed afterwards and the default name from the card would otherwise remain.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, row.typed);
        EXPECT_EQ(viewModelOf(*screen)->reelName(), row.typed);
        EXPECT_EQ(child<QPushButton>(*page, "startButton")->isEnabled(), row.enabled)
            << row.typed.toStdString();
        EXPECT_EQ(child<SymbolLabel>(*page, "startBlocker")->isVisible(), !row.enabled)
            << row.typed.toStdString();
        EXPECT_EQ(child<SymbolLabel>(*page, "startBlocker")->text(), row.reason);
    }

    // The start button is the window's default action.
    QApplication::setActiveWindow(screen.get());
    // Key focus and the default button work in the active window, so the test waits for that
    // before it sends Return.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stage(*screen), Stage::running);
    EXPECT_EQ(screen->currentPage(), progressPageOf(*screen));
    // The page changes at once, but the engine gets its request a little later, hence the wait
    // before reading it.
    ASSERT_TRUE(waitUntil([&] { return script.requests().size() == 1; }));
    EXPECT_EQ(script.requests()[0].reelName, "A001");
}

// Uses a small window and a long, invalid reel name to make the reason longer than one line, then
// measures the label that shows it.
TEST_F(OffloadScreenTest, TheStartBlockerWrapsAtTheWidthBesideTheButtonAndShowsEveryLine) {
    auto screen = makeScreen();
    screen->resize(760, 560);
    auto* page = setupPageOf(*screen);
    chooseCard(*screen, makeCard());
    addDrive(*screen, root / "Shuttle A");
    addDrive(*screen, root / "Shuttle B");
    viewModelOf(*screen)->setReelName("A001/../Day 2 of the second unit, with a long name");
    // Lets the pending layout work run, so that the sizes read below belong to the new text.
    QCoreApplication::processEvents();

    auto* blocker = child<SymbolLabel>(*page, "startBlocker");
    ASSERT_TRUE(blocker->isVisible());
    // Both left edges are mapped to the page, because x positions counted from different parents
    // cannot be compared. The 30 pixels allow for the gap: with edges at 20 and 620 the label must
    // be at least 570 wide.
    const auto blockerLeft = blocker->mapTo(page, QPoint(0, 0)).x();
    const auto buttonLeft = child<QPushButton>(*page, "startButton")->mapTo(page, QPoint(0, 0)).x();
    EXPECT_GE(blocker->width(), buttonLeft - blockerLeft - 30) << "the room beside the button";
    const auto labels = blocker->findChildren<QLabel*>();
    // The blocker holds more than one kind of content, so the label with the text is picked out by
    // its word wrap.
    const auto text = std::find_if(labels.begin(), labels.end(),
                                   [&](const QLabel* label) { return label->wordWrap(); });
    ASSERT_NE(text, labels.end());
    // heightForWidth() tells how tall the text needs to be at its present width. The next check
    // wants that to exceed one line, since otherwise this one would pass without any wrapping.
    EXPECT_GE((*text)->height(), (*text)->heightForWidth((*text)->width())) << "no line is cut off";
    EXPECT_GT((*text)->heightForWidth((*text)->width()), (*text)->fontMetrics().height())
        << "the text does wrap here";
}

TEST_F(OffloadScreenTest, LeavingTheModeForgetsEverythingChosen) {
    ContentView window(AppContext{platform, tasks});
    window.show();
    auto* screen = dynamic_cast<OffloadScreen*>(window.currentScreen());
    ASSERT_NE(screen, nullptr);
    chooseCard(*screen, makeCard());
    addDrive(*screen, root / "Shuttle A");

    window.setMode(AppMode::transcode);
    window.setMode(AppMode::offload);
    // The screen is asked for again after the mode changes, as the earlier pointer belongs to the
    // screen from before the switch. Source, drives and reel name must all be empty on this one.
    screen = dynamic_cast<OffloadScreen*>(window.currentScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(viewModelOf(*screen)->source());
    EXPECT_TRUE(viewModelOf(*screen)->destinations().empty());
    EXPECT_TRUE(child<QLineEdit>(*setupPageOf(*screen), "reelNameField")->text().isEmpty());
}

} // namespace
} // namespace brenlo_app
