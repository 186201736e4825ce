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

TEST_F(OffloadScreenTest, SetupShowsTheCardItsScanAndTheDrives) {
    auto screen = makeScreen();
    auto* page = screen->setupPage();
    EXPECT_EQ(screen->currentPage(), page);
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_EQ(page->sourcePath()->text(), "No card selected");
    EXPECT_FALSE(page->scanningLabel()->isVisible());
    EXPECT_FALSE(page->scanBadges()[0]->isVisible());
    EXPECT_TRUE(page->drivesHint()->isVisible());
    EXPECT_EQ(page->drivesHint()->text(),
              "Add at least two drives for a safe, format-eligible offload.");
    EXPECT_TRUE(page->reelNameField()->text().isEmpty());
    EXPECT_EQ(page->reelNameField()->placeholderText(), "A001_2026-06-06");
    EXPECT_EQ(page->checksumPicker()->segments(), (QStringList{"xxhash64", "md5", "sha256"}));
    EXPECT_FALSE(page->oneDriveWarning()->isVisible());
    EXPECT_FALSE(page->startBlocker()->isVisible());
    EXPECT_FALSE(page->startButton()->isEnabled());

    const auto card = makeCard("A001", 1);
    platform.answerNextChooser({card});
    QTest::mouseClick(page->chooseButton(), Qt::LeftButton);
    EXPECT_TRUE(page->scanningLabel()->isVisible());
    EXPECT_EQ(page->scanningLabel()->text(), "Scanning…");
    EXPECT_EQ(page->sourcePath()->text(), pathText(card));
    EXPECT_EQ(page->reelNameField()->text(), Format::defaultReel(card));
    ASSERT_TRUE(waitUntil([&] { return stage(*screen) == Stage::setup; }));
    EXPECT_FALSE(page->scanningLabel()->isVisible());
    QStringList badges;
    for (const auto* badge : page->scanBadges()) {
        EXPECT_TRUE(badge->isVisible());
        badges << badge->text();
    }
    EXPECT_EQ(badges, (QStringList{"Generic", "1 files", "100 B"})) << "no singular";

    addDrive(*screen, root / "Shuttle A");
    EXPECT_FALSE(page->drivesHint()->isVisible());
    EXPECT_TRUE(page->oneDriveWarning()->isVisible());
    EXPECT_EQ(page->oneDriveWarning()->text(),
              "One drive copies fine, but formatting stays locked until you add a second.");
    EXPECT_EQ(page->oneDriveWarning()->color(), Theme::ColorRole::orange);
    EXPECT_TRUE(page->startButton()->isEnabled());

    addDrive(*screen, root / "Shuttle B");
    addDrive(*screen, root / "Shuttle A");
    ASSERT_EQ(page->driveRows().size(), 2u) << "a folder already listed adds no row";
    EXPECT_FALSE(page->oneDriveWarning()->isVisible());
    const auto* row = page->driveRows()[0];
    QStringList texts;
    for (const auto* label : row->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("Shuttle A"));
    EXPECT_EQ(row->findChild<ElidedLabel*>()->text(), pathText(root / "Shuttle A"));

    QTest::mouseClick(page->driveRows()[0]->removeButton(), Qt::LeftButton);
    ASSERT_EQ(page->driveRows().size(), 1u) << "the row goes at once";
    EXPECT_EQ(page->driveRows()[0]->findChild<ElidedLabel*>()->text(),
              pathText(root / "Shuttle B"));
    EXPECT_EQ(screen->viewModel()->destinations(), std::vector<fs::path>{root / "Shuttle B"});

    auto* checksum = page->checksumPicker();
    QTest::mouseClick(checksum, Qt::LeftButton, {}, checksum->segmentRect(2).center());
    EXPECT_EQ(screen->viewModel()->algorithm(), DITKit::HashAlgorithm::sha256);
}

TEST_F(OffloadScreenTest, StartIsDisabledWithTheReasonUntilTheReelNameWillDo) {
    auto screen = makeScreen();
    auto* page = screen->setupPage();
    chooseCard(*screen, makeCard());
    addDrive(*screen, root / "Shuttle A");
    auto* field = page->reelNameField();

    struct Row {
        QString typed;
        bool enabled;
        QString reason;
    };
    const Row rows[]{
        {"", false, "Enter a reel name to start."},
        {"../A001", false,
         QString::fromStdString(DITKit::OffloadError::invalidReelName("../A001").what())},
        {"A001", true, {}},
    };
    for (const auto& row : rows) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, row.typed);
        EXPECT_EQ(screen->viewModel()->reelName(), row.typed);
        EXPECT_EQ(page->startButton()->isEnabled(), row.enabled) << row.typed.toStdString();
        EXPECT_EQ(page->startBlocker()->isVisible(), !row.enabled) << row.typed.toStdString();
        EXPECT_EQ(page->startBlocker()->text(), row.reason);
    }

    // The start button is the window's default action.
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stage(*screen), Stage::running);
    EXPECT_EQ(screen->currentPage(), screen->progressPage());
    ASSERT_TRUE(waitUntil([&] { return script.requests().size() == 1; }));
    EXPECT_EQ(script.requests()[0].reelName, "A001");
}

TEST_F(OffloadScreenTest, TheStartBlockerWrapsAtTheWidthBesideTheButtonAndShowsEveryLine) {
    auto screen = makeScreen();
    screen->resize(760, 560);
    auto* page = screen->setupPage();
    chooseCard(*screen, makeCard());
    addDrive(*screen, root / "Shuttle A");
    addDrive(*screen, root / "Shuttle B");
    screen->viewModel()->setReelName("A001/../Day 2 of the second unit, with a long name");
    QCoreApplication::processEvents();

    auto* blocker = page->startBlocker();
    ASSERT_TRUE(blocker->isVisible());
    const auto blockerLeft = blocker->mapTo(page, QPoint(0, 0)).x();
    const auto buttonLeft = page->startButton()->mapTo(page, QPoint(0, 0)).x();
    EXPECT_GE(blocker->width(), buttonLeft - blockerLeft - 30) << "the room beside the button";
    const auto labels = blocker->findChildren<QLabel*>();
    const auto text = std::find_if(labels.begin(), labels.end(),
                                   [&](const QLabel* label) { return label->wordWrap(); });
    ASSERT_NE(text, labels.end());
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
    screen = dynamic_cast<OffloadScreen*>(window.currentScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->viewModel()->source());
    EXPECT_TRUE(screen->viewModel()->destinations().empty());
    EXPECT_TRUE(screen->setupPage()->reelNameField()->text().isEmpty());
}

} // namespace
} // namespace brenlo_app
