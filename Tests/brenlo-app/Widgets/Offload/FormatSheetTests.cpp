/*
 * Takes the erase of an offloaded card from the result page, through the confirmation sheet, to
 * the outcome the view model reports. finishVerified() brings a screen from setup to a verified
 * end with a scripted run; each test then opens the sheet, types the word and clicks erase. Three
 * things have to agree before an erase starts: the gate, which judges the copies, the erase layer,
 * which judges the card, and the typed word. The erase layer answers some time after it is asked,
 * so the tests wait for it before they read what depends on it.
 */
#include "FakeCardVolume.h"
#include "OffloadScreenFixture.h"
#include "brenlo-app/Widgets/Offload/FormatSheet.h"
#include "brenlo-app/Widgets/Offload/OffloadResultPage.h"

#include <QLineEdit>

namespace brenlo_app {
namespace {

using Stage = OffloadViewModel::Stage;

/// An offload of a card to three folders on two drives (two copies count),
/// finished with every file verified, the erase gate open.
void finishVerified(OffloadScreenTest& test, OffloadScreen& screen,
                    const std::filesystem::path& card) {
    // Two of the three folders share the parent RAID and count as one drive, which is why the
    // sheet later speaks of 2 drives, not 3.
    test.chooseCard(screen, card);
    for (const auto* drive : {"RAID/one", "RAID/two", "Shuttle A"}) {
        test.addDrive(screen, test.root / drive);
    }
    QTest::mouseClick(child<QPushButton>(*setupPageOf(screen), "startButton"), Qt::LeftButton);
    // The request reaches the script some time after the click, so it has to be there before
    // requests()[0] is read.
    ASSERT_TRUE(test.waitUntil([&] { return !test.script.requests().empty(); }));
    test.script.finish(
        verifiedResult(test.script.requests()[0], {{"CLIPS/C0001.mov", 100, std::nullopt}}));
    ASSERT_TRUE(test.waitUntil([&] { return test.stage(screen) == Stage::finished; }));
    // An open gate speaks for the copies alone; whether the card itself can be erased is the erase
    // layer's separate answer.
    ASSERT_TRUE(viewModelOf(screen)->gate() && viewModelOf(screen)->gate()->eligible);
}

TEST_F(OffloadScreenTest, OnlyTheExactWordEnablesTheEraseAndReturnNeverErases) {
    FakeCardVolume volume(root.path());
    if (!volume.ready()) {
        GTEST_SKIP() << "block device nodes cannot be made here (not root)";
    }
    TestSupport::writeFile(volume.card() / "CLIPS/C0001.mov", TestSupport::patternBytes(100, 1));
    script.answerScans({{}, {{"CLIPS/C0001.mov", 100, std::nullopt}}, {}, {}});
    // The run is scripted, but the erase goes through the fake volume's own formatter, so its
    // device path shows up in the command below.
    auto screen = makeScreen(script.engine(volume.formatter()));
    auto* viewModel = viewModelOf(*screen);
    finishVerified(*this, *screen, volume.card());

    auto* sheet = formatSheetOf(*screen);
    EXPECT_FALSE(sheet->isVisible());
    QTest::mouseClick(child<QPushButton>(*resultPageOf(*screen), "formatButton"), Qt::LeftButton);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->width(), 460);
    EXPECT_EQ(child<QLabel>(*sheet, "warning")->text(),
              "This permanently erases the source card. Your footage is verified on 2 drives, so "
              "this is safe — but it cannot be undone.");
    EXPECT_TRUE(child<CodeBlock>(*sheet, "command")->isVisible());
    // The command is built from the format plan, so it is compared only once the erase check is
    // in.
    ASSERT_TRUE(waitUntil([&] { return viewModel->eraseCheck().has_value(); }));
    EXPECT_EQ(child<CodeBlock>(*sheet, "command")->text(),
              "mkfs.exfat -L '" + QString::fromStdString(viewModel->formatPlan()->label()) + "' '" +
                  QString::fromStdString(volume.device().string()) + "'");
    EXPECT_EQ(
        child<SymbolLabel>(*child<Card>(*resultPageOf(*screen), "erasePanel"), "heading")->color(),
        Theme::ColorRole::blue);
    EXPECT_EQ(child<QLabel>(*resultPageOf(*screen), "gateReason")->text(),
              "All 1 files verified on 2 drives.");
    EXPECT_TRUE(child<QLineEdit>(*sheet, "confirmationField")->placeholderText().isEmpty());

    auto* field = child<QLineEdit>(*sheet, "confirmationField");
    // The match is exact: lower case, a space on either side and a word one letter short all leave
    // the button off. The right word comes last so that it is still in the field for the Return
    // checks below.
    for (const auto& [typed, enabled] : {std::pair{"", false},
                                         {"erase", false},
                                         {" ERASE", false},
                                         {"ERASE ", false},
                                         {"ERAS", false},
                                         {"ERASE", true}}) {
        // Without the clear, each row would add to the one before: "erase" and then " ERASE" would
        // be tested as "erase ERASE".
        field->clear();
        QTest::keyClicks(field, typed);
        EXPECT_EQ(child<QPushButton>(*sheet, "eraseButton")->isEnabled(), enabled)
            << '"' << typed << '"';
    }

    // With the word typed, Return erases nothing, in the field or on the button.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    // Qt lets Return press a dialog's default or auto-default button, so the key is also tried on
    // the button itself while it is enabled.
    child<QPushButton>(*sheet, "eraseButton")->setFocus();
    QTest::keyClick(child<QPushButton>(*sheet, "eraseButton"), Qt::Key_Return);
    // The three checks together rule out an erase that is still running as well as one that has
    // already ended.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(viewModel->isFormatting());
    EXPECT_FALSE(viewModel->formatStatus());

    // Escape closes the sheet; it opens again empty.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(viewModel->isFormatting());
    // The sheet is the same object as before, so a word left in the field from the last time would
    // arm the button at once.
    QTest::mouseClick(child<QPushButton>(*resultPageOf(*screen), "formatButton"), Qt::LeftButton);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>(*sheet, "eraseButton")->isEnabled());

    QTest::keyClicks(field, "ERASE");
    // The loop above could check the button right after the last key because the erase check was
    // already in; after reopening, the button waits for a new answer as well as for the word.
    ASSERT_TRUE(waitUntil([&] { return child<QPushButton>(*sheet, "eraseButton")->isEnabled(); }))
        << "the sheet asked the erase layer again";
    QTest::mouseClick(child<QPushButton>(*sheet, "eraseButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    // The erase counts as running as soon as the click returns; its outcome is awaited further
    // down.
    ASSERT_TRUE(viewModel->isFormatting());

    // Opened again while the erase runs, the sheet does not erase twice.
    QTest::mouseClick(child<QPushButton>(*resultPageOf(*screen), "formatButton"), Qt::LeftButton);
    // The exact word is typed again, so the running erase is what keeps the button off.
    QTest::keyClicks(field, "ERASE");
    EXPECT_FALSE(child<QPushButton>(*sheet, "eraseButton")->isEnabled());
    QTest::mouseClick(child<QPushButton>(*sheet, "cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());

    ASSERT_TRUE(waitUntil([&] { return viewModel->formatStatus().has_value(); }));
    EXPECT_TRUE(viewModel->formatStatus()->succeeded);
    EXPECT_TRUE(viewModel->formatStatus()->text.startsWith("✓ "))
        << viewModel->formatStatus()->text.toStdString();
}

TEST_F(OffloadScreenTest, AnErasedCardNotMountedAgainIsSaidApartAndNewOffloadReadsTheCardAgain) {
    FakeCardVolume volume(root.path());
    if (!volume.ready()) {
        GTEST_SKIP() << "block device nodes cannot be made here (not root)";
    }
    // The exit code 32 and this message both come back word for word in the note checked below,
    // while the erase itself still counts as a success.
    volume.setMountOutcome(32, "mount: unknown filesystem type exfat.");
    TestSupport::writeFile(volume.card() / "CLIPS/C0001.mov", TestSupport::patternBytes(100, 1));
    auto screen = makeScreen(script.engine(volume.formatter()));
    auto* viewModel = viewModelOf(*screen);
    finishVerified(*this, *screen, volume.card());
    auto* page = resultPageOf(*screen);
    auto* sheet = formatSheetOf(*screen);
    QTest::mouseClick(child<QPushButton>(*page, "formatButton"), Qt::LeftButton);
    // The word may be typed before the erase layer has answered; the button turns on once both are
    // there.
    QTest::keyClicks(child<QLineEdit>(*sheet, "confirmationField"), "ERASE");
    ASSERT_TRUE(waitUntil([&] { return child<QPushButton>(*sheet, "eraseButton")->isEnabled(); }));
    QTest::mouseClick(child<QPushButton>(*sheet, "eraseButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return viewModel->formatStatus().has_value(); }));

    // The success line stays green; the note that the card is not mounted is a warning.
    auto* status = child<QLabel>(*page, "formatStatus");
    EXPECT_TRUE(status->text().startsWith("✓ Card formatted as “")) << status->text().toStdString();
    EXPECT_FALSE(status->text().contains("not mounted"));
    EXPECT_EQ(textColor(status), themeColor(Theme::ColorRole::green));
    auto* note = child<QLabel>(*page, "formatNote");
    EXPECT_TRUE(note->isVisible());
    // The note names the device and the mount folder, each in quotes, so that the command can be
    // copied as it stands.
    EXPECT_EQ(note->text(), "The card is formatted but not mounted:\nmount failed (32): mount: "
                            "unknown filesystem type exfat.\nTo mount it: sudo mount '" +
                                QString::fromStdString(volume.device().string()) + "' '" +
                                QString::fromStdString(volume.card().string()) +
                                "', or take the card out and put it back in.");
    EXPECT_EQ(textColor(note), themeColor(Theme::ColorRole::orange));

    // The erase has run: nothing offers it again.
    EXPECT_FALSE(child<QPushButton>(*page, "formatButton")->isVisible());
    EXPECT_FALSE(child<SymbolLabel>(*page, "lockLabel")->isVisible());
    EXPECT_EQ(child<SymbolLabel>(*child<Card>(*page, "erasePanel"), "heading")->color(),
              Theme::ColorRole::secondary);
    // The button is gone, so the check is asked for directly: even a fresh question to the erase
    // layer does not bring the erase back.
    viewModel->checkErase();
    EXPECT_FALSE(viewModel->eraseDisplay().canErase);

    // "New Offload" shows the card as it is now, not the figures from before the erase.
    std::filesystem::remove_all(volume.card() / "CLIPS");
    // With the clip's folder gone, a new read of the card finds 0 files, whereas a figure kept
    // from the run would still say 1.
    QTest::mouseClick(screen->topBarButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stage(*screen) == Stage::setup; }));
    EXPECT_EQ(child<SymbolLabel>(*setupPageOf(*screen), "cardFilesBadge")->text(), "0 files");
}

TEST_F(OffloadScreenTest, WhereTheEraseLayerRefusesThePanelAndTheSheetSaySoAndNothingErases) {
    // A plain folder, not the mount point of a volume: the gate is open all the same.
    const auto card = makeCard("A001", 1);
    // finishVerified() asserts that the gate is open, so the refusal below can come only from the
    // erase layer.
    auto screen = makeScreen(
        script.engine(DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), card))));
    auto* viewModel = viewModelOf(*screen);
    finishVerified(*this, *screen, card);
    const auto refusal = "Refusing to format: " + QString::fromStdString(card.string()) +
                         " is not the mount point of a volume.";
    auto* page = resultPageOf(*screen);
    // The refusal takes the place of the gate's own reason once the erase layer has answered,
    // hence the wait.
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>(*page, "gateReason")->text() == refusal; }));
    EXPECT_EQ(child<SymbolLabel>(*child<Card>(*page, "erasePanel"), "heading")->color(),
              Theme::ColorRole::secondary);

    auto* sheet = formatSheetOf(*screen);
    // The page does not show this button once the card is refused, but QTest sends the click
    // straight to the widget. The sheet thus opens and has to hold the erase back by itself.
    QTest::mouseClick(child<QPushButton>(*page, "formatButton"), Qt::LeftButton);
    ASSERT_TRUE(sheet->isVisible());
    ASSERT_TRUE(waitUntil([&] { return viewModel->eraseCheck().has_value(); }));
    EXPECT_EQ(child<QLabel>(*sheet, "warning")->text(), refusal) << "no promise that this is safe";
    EXPECT_FALSE(child<CodeBlock>(*sheet, "command")->isVisible());
    QTest::keyClicks(child<QLineEdit>(*sheet, "confirmationField"), "ERASE");
    EXPECT_FALSE(child<QPushButton>(*sheet, "eraseButton")->isEnabled());
    // Qt ignores a click on a disabled button; the two checks after it confirm that no erase was
    // started or reported.
    QTest::mouseClick(child<QPushButton>(*sheet, "eraseButton"), Qt::LeftButton);
    EXPECT_FALSE(viewModel->isFormatting());
    EXPECT_FALSE(viewModel->formatStatus());
}

} // namespace
} // namespace brenlo_app
