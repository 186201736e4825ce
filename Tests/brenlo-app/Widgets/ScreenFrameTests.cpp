/*
 * Checks how a ScreenFrame shows its top bar, switches pages and routes the Return key to a page's
 * main button. The first two tests build bare frames, while the DefaultAction fixture fills a
 * setup page with a text field and a button and gives the field the keyboard focus.
 */
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

TEST(ScreenFrame, TheTopBarAndItsButtonExistOnlyOnceAResultIsShown) {
    ScreenFrame frame("New Offload");
    frame.addPage();
    frame.show();
    ASSERT_NE(frame.topBarButton(), nullptr);
    EXPECT_EQ(frame.topBarButton()->text(), "New Offload");
    EXPECT_FALSE(frame.isTopBarShown());
    EXPECT_FALSE(frame.topBarButton()->isVisible());

    frame.setTopBarShown(true);
    EXPECT_TRUE(frame.topBarButton()->isVisible());
    QSignalSpy clicks(frame.topBarButton(), &QPushButton::clicked);
    QTest::mouseClick(frame.topBarButton(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    // A frame made without a title has no top bar button, and asking for the bar then has no
    // effect.
    ScreenFrame plain;
    EXPECT_EQ(plain.topBarButton(), nullptr);
    plain.setTopBarShown(true);
    EXPECT_FALSE(plain.isTopBarShown());
}

TEST(ScreenFrame, ShowsOnePageAtATime) {
    ScreenFrame frame("New Scan");
    auto* setup = frame.addPage();
    auto* result = frame.addPage();
    frame.show();
    // The page added first is the current one until showPage picks another.
    EXPECT_EQ(frame.currentPage(), setup);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_FALSE(result->isVisible());

    frame.showPage(result);
    EXPECT_EQ(frame.currentPage(), result);
    EXPECT_FALSE(setup->isVisible());
    EXPECT_TRUE(result->isVisible());
}

// Member order matters: the frame must exist before the two addPage calls that initialise the
// pages, and setup comes first so that it is the page shown.
struct DefaultAction : testing::Test {
    ScreenFrame frame{"New Offload"};
    PageColumn* setup = frame.addPage();
    PageColumn* result = frame.addPage();
    QLineEdit* reelName = new QLineEdit;
    QPushButton* start = makeProminentButton("Start Offload", "play.fill");

    void SetUp() override {
        setup->add(reelName);
        setup->addActionRow(start);
        frame.show();
        QApplication::setActiveWindow(&frame);
        // The window has to be active before the field can take the keyboard focus, so the focus
        // is set only after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        reelName->setFocus();
    }
};

TEST_F(DefaultAction, ReturnPressesTheMainActionOnlyWhileItIsEnabledAndShown) {
    QSignalSpy presses(start, &QPushButton::clicked);
    QTest::keyClick(reelName, Qt::Key_Return);
    QTest::keyClick(reelName, Qt::Key_Enter);
    EXPECT_EQ(presses.count(), 2) << "also from the focused text field";

    start->setEnabled(false);
    QTest::keyClick(reelName, Qt::Key_Return);
    EXPECT_EQ(presses.count(), 2);

    // The button is enabled again so that the hidden page is the one reason left for the key to do
    // nothing.
    start->setEnabled(true);
    frame.showPage(result);
    QTest::keyClick(&frame, Qt::Key_Return);
    EXPECT_EQ(presses.count(), 2) << "a hidden page's action stays put";
}

} // namespace
} // namespace brenlo_app
