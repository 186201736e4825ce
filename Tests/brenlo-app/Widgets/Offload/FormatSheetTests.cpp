/*
 * Tests the erase sheet against two kinds of card: a fake volume that can be formatted, and a
 * plain folder that the erase layer refuses. Both cases first run the same scripted offload to an
 * open gate, then look at the result page and the sheet together. Two judgements meet here: the
 * gate looks at the verified copies, while the erase check looks at the card itself and arrives
 * later. The tests therefore wait for that check before they read texts that depend on it.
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
    // The card and the drives are chosen before the start button is clicked, as a user would do
    // it.
    test.chooseCard(screen, card);
    for (const auto* drive : {"RAID/one", "RAID/two", "Shuttle A"}) {
        test.addDrive(screen, test.root / drive);
    }
    QTest::mouseClick(child<QPushButton>(*setupPageOf(screen), "startButton"), Qt::LeftButton);
    // ASSERT macros return without a value, so this helper has to be void. A failure ends the
    // helper only, not the test that called it.
    ASSERT_TRUE(test.waitUntil([&] { return !test.script.requests().empty(); }));
    // Answers the first request with one verified clip of 100 bytes, the figures the fake volume's
    // scan uses as well.
    test.script.finish(
        verifiedResult(test.script.requests()[0], {{"CLIPS/C0001.mov", 100, std::nullopt}}));
    ASSERT_TRUE(test.waitUntil([&] { return test.stage(screen) == Stage::finished; }));
    ASSERT_TRUE(viewModelOf(screen)->gate() && viewModelOf(screen)->gate()->eligible);
}

TEST_F(OffloadScreenTest, OnlyTheExactWordEnablesTheEraseAndReturnNeverErases) {
    FakeCardVolume volume(root.path());
    if (!volume.ready()) {
        GTEST_SKIP() << "block device nodes cannot be made here (not root)";
    }
    // The clip on the volume has the same path and size as in the scripted scan below; keep the
    // two in step.
    TestSupport::writeFile(volume.card() / "CLIPS/C0001.mov", TestSupport::patternBytes(100, 1));
    // Four scans are answered in advance; only the second lists the clip, and the others are
    // empty.
    script.answerScans({{}, {{"CLIPS/C0001.mov", 100, std::nullopt}}, {}, {}});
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
    // The plan read below belongs to the check's answer, so it is not touched before the answer is
    // there.
    ASSERT_TRUE(waitUntil([&] { return viewModel->eraseCheck().has_value(); }));
    // Label and device come from the plan and the fake volume rather than fixed text, so the check
    // covers the command's form and the single quotes around both values.
    EXPECT_EQ(child<CodeBlock>(*sheet, "command")->text(),
              "mkfs.exfat -L '" + QString::fromStdString(viewModel->formatPlan()->label()) + "' '" +
                  QString::fromStdString(volume.device().string()) + "'");
    // Blue marks a card that can be erased; the refused card in the next test has the secondary
    // colour.
    EXPECT_EQ(
        child<SymbolLabel>(*child<Card>(*resultPageOf(*screen), "erasePanel"), "heading")->color(),
        Theme::ColorRole::blue);
    // The one file is counted once however many copies it has, and the three folders count as 2
    // drives because RAID/one and RAID/two share one.
    EXPECT_EQ(child<QLabel>(*resultPageOf(*screen), "gateReason")->text(),
              "All 1 files verified on 2 drives.");
    EXPECT_TRUE(child<QLineEdit>(*sheet, "confirmationField")->placeholderText().isEmpty());

    auto* field = child<QLineEdit>(*sheet, "confirmationField");
    for (const auto& [typed, enabled] : {std::pair{"", false},
                                         {"erase", false},
                                         {" ERASE", false},
                                         {"ERASE ", false},
                                         {"ERAS", false},
                                         {"ERASE", true}}) {
        // Each try starts from an empty field, so the button's state depends on this word alone.
        field->clear();
        QTest::keyClicks(field, typed);
        EXPECT_EQ(child<QPushButton>(*sheet, "eraseButton")->isEnabled(), enabled)
            << '"' << typed << '"';
    }

    // With the word typed, Return erases nothing, in the field or on the button.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    // The button gets the focus itself, since Return there need not take the same path as Return
    // in the field.
    child<QPushButton>(*sheet, "eraseButton")->setFocus();
    QTest::keyClick(child<QPushButton>(*sheet, "eraseButton"), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(viewModel->isFormatting());
    EXPECT_FALSE(viewModel->formatStatus());

    // Escape closes the sheet; it opens again empty.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(viewModel->isFormatting());
    QTest::mouseClick(child<QPushButton>(*resultPageOf(*screen), "formatButton"), Qt::LeftButton);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>(*sheet, "eraseButton")->isEnabled());

    QTest::keyClicks(field, "ERASE");
    // The right word is not enough straight after reopening: the button stays off until the new
    // check has answered, hence a wait where the loop above needed none.
    ASSERT_TRUE(waitUntil([&] { return child<QPushButton>(*sheet, "eraseButton")->isEnabled(); }))
        << "the sheet asked the erase layer again";
    QTest::mouseClick(child<QPushButton>(*sheet, "eraseButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(viewModel->isFormatting());

    // Opened again while the erase runs, the sheet does not erase twice.
    QTest::mouseClick(child<QPushButton>(*resultPageOf(*screen), "formatButton"), Qt::LeftButton);
    QTest::keyClicks(field, "ERASE");
    // The word is right, so it is the running erase that keeps the button off.
    EXPECT_FALSE(child<QPushButton>(*sheet, "eraseButton")->isEnabled());
    QTest::mouseClick(child<QPushButton>(*sheet, "cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());

    ASSERT_TRUE(waitUntil([&] { return viewModel->formatStatus().has_value(); }));
    // Unlike a refused card, this volume can be formatted, so the erase runs to its end and
    // reports success.
    EXPECT_TRUE(viewModel->formatStatus()->succeeded);
    EXPECT_TRUE(viewModel->formatStatus()->text.startsWith("✓ "))
        << viewModel->formatStatus()->text.toStdString();
}

TEST_F(OffloadScreenTest, WhereTheEraseLayerRefusesThePanelAndTheSheetSaySoAndNothingErases) {
    // A plain folder, not the mount point of a volume: the gate is open all the same.
    const auto card = makeCard("A001", 1);
    auto screen = makeScreen(
        script.engine(DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), card))));
    auto* viewModel = viewModelOf(*screen);
    // The helper also asserts an eligible gate, which shows that verified copies alone open it,
    // whatever the erase layer thinks of the card.
    finishVerified(*this, *screen, card);
    const auto refusal = "Refusing to format: " + QString::fromStdString(card.string()) +
                         " is not the mount point of a volume.";
    auto* page = resultPageOf(*screen);
    // The refusal reaches the result page before the sheet has been opened, but not at once, so
    // the text is waited for.
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>(*page, "gateReason")->text() == refusal; }));
    EXPECT_EQ(child<SymbolLabel>(*child<Card>(*page, "erasePanel"), "heading")->color(),
              Theme::ColorRole::secondary);

    auto* sheet = formatSheetOf(*screen);
    QTest::mouseClick(child<QPushButton>(*page, "formatButton"), Qt::LeftButton);
    ASSERT_TRUE(sheet->isVisible());
    // A refusal is an answer too: the check has a value here, and only then is the sheet's text
    // final.
    ASSERT_TRUE(waitUntil([&] { return viewModel->eraseCheck().has_value(); }));
    EXPECT_EQ(child<QLabel>(*sheet, "warning")->text(), refusal) << "no promise that this is safe";
    // With nothing that may be run, no command is offered for copying either.
    EXPECT_FALSE(child<CodeBlock>(*sheet, "command")->isVisible());
    QTest::keyClicks(child<QLineEdit>(*sheet, "confirmationField"), "ERASE");
    EXPECT_FALSE(child<QPushButton>(*sheet, "eraseButton")->isEnabled());
    // Clicks the disabled button all the same; neither a running erase nor a status may come of
    // it.
    QTest::mouseClick(child<QPushButton>(*sheet, "eraseButton"), Qt::LeftButton);
    EXPECT_FALSE(viewModel->isFormatting());
    EXPECT_FALSE(viewModel->formatStatus());
}

} // namespace
} // namespace brenlo_app
