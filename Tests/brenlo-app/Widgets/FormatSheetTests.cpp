/*
 * Takes one offload from the setup page to a finished, verified result and then tries the ways to
 * start an erase from the sheet. A scripted engine supplies the offload's result, so the test
 * decides when the run ends. The steps build on each other: the gate must be open before the sheet
 * is opened, and the later parts reuse the same sheet and field after closing and reopening it.
 */
#include "FakeCardVolume.h"
#include "OffloadScreenFixture.h"
#include "brenlo-app/Widgets/FormatSheet.h"
#include "brenlo-app/Widgets/OffloadResultPage.h"

#include <QLineEdit>

namespace brenlo_app {
namespace {

using Stage = OffloadViewModel::Stage;

TEST_F(OffloadScreenTest, OnlyTheExactWordEnablesTheEraseAndReturnNeverErases) {
    const auto card = makeCard();
    auto screen = makeScreen(
        script.engine(DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), card))));
    auto* viewModel = screen->viewModel();
    chooseCard(*screen, card);
    // Three folders on two drives: two copies count.
    for (const auto* drive : {"RAID/one", "RAID/two", "Shuttle A"}) {
        addDrive(*screen, root / drive);
    }
    QTest::mouseClick(screen->setupPage()->startButton(), Qt::LeftButton);
    // The request arrives some time after the click, and requests()[0] below needs it to exist.
    ASSERT_TRUE(waitUntil([&] { return !script.requests().empty(); }));
    script.finish(verifiedResult(script.requests()[0], {{"CLIPS/C0001.mov", 100, std::nullopt}}));
    ASSERT_TRUE(waitUntil([&] { return stage(*screen) == Stage::finished; }));
    ASSERT_TRUE(viewModel->gate() && viewModel->gate()->eligible);

    auto* sheet = screen->formatSheet();
    EXPECT_FALSE(sheet->isVisible());
    QTest::mouseClick(screen->resultPage()->formatButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->width(), 460);
    EXPECT_EQ(sheet->warning()->text(),
              "This permanently erases the source card. Your footage is verified on 2 drives, so "
              "this is safe — but it cannot be undone.");
    EXPECT_TRUE(sheet->command()->isVisible());
    EXPECT_EQ(sheet->command()->text(), viewModel->formatCommand());
    EXPECT_FALSE(sheet->command()->text().isEmpty());
    EXPECT_TRUE(sheet->confirmationField()->placeholderText().isEmpty());

    auto* field = sheet->confirmationField();
    // The first element fixes the type as a pair of text and bool; the bare braces after it rely
    // on that.
    for (const auto& [typed, enabled] : {std::pair{"", false},
                                         {"erase", false},
                                         {" ERASE", false},
                                         {"ERASE ", false},
                                         {"ERAS", false},
                                         {"ERASE", true}}) {
        // Typing adds to what the field holds, so without this "erase" would still stand before
        // the next word.
        field->clear();
        QTest::keyClicks(field, typed);
        EXPECT_EQ(sheet->eraseButton()->isEnabled(), enabled) << '"' << typed << '"';
    }

    // With the word typed, Return erases nothing, in the field or on the button.
    QTest::keyClick(field, Qt::Key_Return);
    // Qt gives the keypad's Enter a key code of its own, so both are tried.
    QTest::keyClick(field, Qt::Key_Enter);
    // In a Qt dialog a focused push button can take Return as a click, a different path from
    // Return in the field.
    sheet->eraseButton()->setFocus();
    QTest::keyClick(sheet->eraseButton(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(viewModel->isFormatting());
    EXPECT_FALSE(viewModel->formatStatus());

    // Escape closes the sheet; it opens again empty.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(viewModel->isFormatting());
    QTest::mouseClick(screen->resultPage()->formatButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(sheet->eraseButton()->isEnabled());

    QTest::keyClicks(field, "ERASE");
    QTest::mouseClick(sheet->eraseButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    // Read straight after the click: the erase counts as running as soon as the sheet has closed,
    // so a second one can be refused from then on.
    ASSERT_TRUE(viewModel->isFormatting());

    // Opened again while the erase runs, the sheet does not erase twice.
    QTest::mouseClick(screen->resultPage()->formatButton(), Qt::LeftButton);
    QTest::keyClicks(field, "ERASE");
    EXPECT_FALSE(sheet->eraseButton()->isEnabled());
    // Cancel only closes the sheet; the erase under way still goes on to report its status below.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());

    ASSERT_TRUE(waitUntil([&] { return viewModel->formatStatus().has_value(); }));
    // With this formatter the erase ends in failure, and the status says so with its leading mark.
    EXPECT_TRUE(viewModel->formatStatus()->startsWith("✗ "));
}

} // namespace
} // namespace brenlo_app
