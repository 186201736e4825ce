/*
 * Drives the main window with simulated mouse clicks and keys and checks which mode screen it
 * shows, keeps or destroys. Some tests plug in probe screens through a screen factory, so that
 * creation and destruction can be observed directly; the others use real screens, the offload ones
 * with a scripted engine behind the Offload screen. The central rule is that a screen answering
 * `holdsWork` with true survives a mode change hidden, while another one is destroyed with its
 * view model. Background work reports back through the event loop, so the tests wait or process
 * events before they look at a result.
 */
#include "FakeCardVolume.h"
#include "FakePlatformServices.h"
#include "OffloadScreenParts.h"
#include "ScriptedOffload.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/ContentView.h"
#include "brenlo-app/Widgets/Offload/OffloadProgressPage.h"
#include "brenlo-app/Widgets/Offload/OffloadResultPage.h"
#include "brenlo-app/Widgets/Offload/OffloadScreen.h"
#include "brenlo-app/Widgets/Offload/OffloadSetupPage.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <latch>
#include <memory>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// A mode's view model as the window sees it: born with its screen, holding
/// what the user did there, receiving its work's results.
class ProbeViewModel : public QObject {
public:
    using QObject::QObject;
    // Serves as a mark: a view model that still has the text is the same one, an empty string
    // shows a new one.
    QString chosenFolder;
    int results = 0;
    /// Work runs, or a result is shown.
    bool busy = false;
};

/// A screen that owns a ProbeViewModel, as every real screen owns its own.
class ProbeScreen : public ScreenFrame {
public:
    // The screen is the view model's QObject parent, so deleting the screen deletes the view model
    // too. The tests for dropped screens rely on that.
    explicit ProbeScreen(AppMode shown) : mode(shown), viewModel(new ProbeViewModel(this)) {}
    // The window's decision to keep or drop this screen rests on this answer; a test steers it by
    // setting `busy`.
    bool holdsWork() const override { return viewModel->busy; }
    AppMode mode;
    ProbeViewModel* viewModel;
};

// Each test makes its ContentView as a local variable, so the window is gone before TearDown runs
// and before the platform and tasks it refers to are destroyed.
struct WindowFixture : testing::Test {
    FakePlatformServices platform;
    BackgroundTasks tasks;
    std::vector<AppMode> made;
    // Notes every screen the window asks for, in order. A mode missing from `made` after a switch
    // therefore means that an existing screen was shown again. The lambda captures the fixture, so
    // it must not be called once the fixture is gone.
    ScreenFactory probes = [this](AppMode mode, const AppContext&) -> ScreenFrame* {
        made.push_back(mode);
        return new ProbeScreen(mode);
    };

    // Work may outlive the window that started it. It has to end here, while the fixture's
    // members, which it may still use, exist.
    void TearDown() override { EXPECT_TRUE(tasks.finishAll(10s)); }

    // The mode's enum value doubles as its segment index, so AppMode and the segments must keep
    // the same order: offload has the value 1 and is the second segment. The click lands in the
    // middle of that segment's rectangle.
    static void clickMode(ContentView& view, AppMode mode) {
        auto* modeSwitch = child<SegmentedControl>(view, "modeSwitch");
        QTest::mouseClick(modeSwitch, Qt::LeftButton, {},
                          modeSwitch->segmentRect(static_cast<int>(mode)).center());
    }
};

TEST_F(WindowFixture, StartsInOffloadWithTheHeaderAndTheSixModes) {
    ContentView view(AppContext{platform, tasks});
    view.show();

    EXPECT_EQ(view.windowTitle(), "corvessa");
    EXPECT_EQ(view.mode(), AppMode::offload);
    const QStringList modes{"Plan", "Offload", "Transcode", "Transcript", "Sync", "Recover"};
    EXPECT_EQ(child<SegmentedControl>(view, "modeSwitch")->segments(), modes);
    EXPECT_EQ(child<SegmentedControl>(view, "modeSwitch")->currentIndex(), 1);
    EXPECT_EQ(child<SegmentedControl>(view, "modeSwitch")->width(), 560);
    EXPECT_NE(view.currentScreen(), nullptr);

    QStringList headerTexts;
    for (const auto* label : view.findChildren<ElidedLabel*>()) {
        headerTexts << label->text();
    }
    EXPECT_TRUE(headerTexts.contains("corvessa"));
    EXPECT_TRUE(headerTexts.contains("DIT Offload & Dailies"));
}

TEST_F(WindowFixture, CannotShrinkBelowTheMinimumButGrowsFreely) {
    ContentView view(AppContext{platform, tasks});
    view.show();

    // Qt clamps a resize to the widget's minimum size, so asking for 500 x 400 gives 760 x 580 in
    // both directions.
    view.resize(500, 400);
    EXPECT_EQ(view.size(), QSize(760, 580));
    // The content itself asks for no more than that.
    EXPECT_LE(view.minimumSizeHint().width(), 760);
    // An explicit minimum size takes precedence over the layout's own hint. Content needing 600
    // pixels of height would be squeezed into 580 without the size checks noticing; comparing the
    // hint catches it.
    EXPECT_LE(view.minimumSizeHint().height(), 580);
    EXPECT_EQ(view.minimumSize(), QSize(760, 580));

    view.resize(1600, 1100);
    EXPECT_EQ(view.size(), QSize(1600, 1100));
}

TEST_F(WindowFixture, SwitchingAwayAndBackGivesAFreshScreenAndViewModel) {
    ContentView view(AppContext{platform, tasks}, probes);
    view.show();
    // Connected after the window has made its first screen, so only later switches are counted.
    QSignalSpy modeChanges(&view, &ContentView::modeChanged);

    // The cast holds because `probes` makes nothing but ProbeScreens. QPointer turns null when its
    // object is destroyed, which lets the test ask about a deleted screen without touching it.
    QPointer<ProbeScreen> first = static_cast<ProbeScreen*>(view.currentScreen());
    QPointer<ProbeViewModel> firstViewModel = first->viewModel;
    firstViewModel->chosenFolder = "/media/A001";

    clickMode(view, AppMode::plan);
    EXPECT_EQ(view.mode(), AppMode::plan);
    // No event loop runs between the click and this check, so a deletion merely scheduled with
    // deleteLater would not have happened yet.
    EXPECT_TRUE(first.isNull()) << "the old screen goes at once";
    EXPECT_TRUE(firstViewModel.isNull()) << "and its view model with it";
    EXPECT_EQ(static_cast<ProbeScreen*>(view.currentScreen())->mode, AppMode::plan);

    clickMode(view, AppMode::offload);
    auto* again = static_cast<ProbeScreen*>(view.currentScreen());
    EXPECT_EQ(again->mode, AppMode::offload);
    EXPECT_TRUE(again->viewModel->chosenFolder.isEmpty()) << "a fresh view model";

    // Choosing the mode already shown changes nothing.
    clickMode(view, AppMode::offload);
    EXPECT_EQ(view.currentScreen(), again);
    // The first screen and two real switches make three entries; the third click, on the mode
    // already shown, adds neither an entry nor a signal.
    EXPECT_EQ(made, (std::vector{AppMode::offload, AppMode::plan, AppMode::offload}));
    EXPECT_EQ(modeChanges.count(), 2);
}

TEST_F(WindowFixture, WorkOfALeftModeRunsOnAndItsResultIsDropped) {
    ContentView view(AppContext{platform, tasks}, probes);
    view.show();
    auto* screen = static_cast<ProbeScreen*>(view.currentScreen());
    auto* viewModel = screen->viewModel;

    // Holds the work back until the mode has been left, so it cannot finish while its view model
    // still exists.
    std::latch modeLeft(1);
    std::atomic<bool> workEnded = false;
    // The work refers to the latch and the flag on this stack, so it has to be finished before the
    // test returns. `busy` stays false, which is why the click below destroys the screen although
    // this work is pending.
    tasks.run(
        viewModel,
        [&] {
            modeLeft.wait();
            workEnded = true;
            return 1;
        },
        [viewModel](int result) { viewModel->results += result; });

    clickMode(view, AppMode::recover);
    modeLeft.count_down();
    EXPECT_TRUE(tasks.finishAll(10s));
    // Gives anything the finished work has queued for this thread its chance to run. A result
    // delivered now would write through a raw pointer to the view model destroyed with its screen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(workEnded);
}

TEST_F(WindowFixture, EveryModeHasAScreen) {
    ContentView view(AppContext{platform, tasks});
    for (AppMode mode : DITKit::allCases<AppMode>) {
        // Sets the mode in code instead of clicking, so this also checks that the switch follows a
        // change it did not cause.
        view.setMode(mode);
        EXPECT_NE(view.currentScreen(), nullptr) << DITKit::rawValue(mode);
        EXPECT_EQ(child<SegmentedControl>(view, "modeSwitch")->currentIndex(),
                  static_cast<int>(mode));
    }
    view.setMode(AppMode::transcode);
    // qobject_cast gives null for any other class, so this checks the screen's real type and not
    // just that there is one.
    EXPECT_NE(qobject_cast<TranscodeScreen*>(view.currentScreen()), nullptr);
}

TEST_F(WindowFixture, ClosingTheLastWindowQuits) {
    QSignalSpy lastClosed(qGuiApp, &QGuiApplication::lastWindowClosed);
    ContentView view(AppContext{platform, tasks});
    view.show();
    // Fires only once the event loop below runs, because the window has to close inside `exec` for
    // the quit to end it.
    QTimer::singleShot(0, &view, &QWidget::close);
    // Should the window not end the loop, the test still ends, and fails.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    // The status tells the two ways out apart: 0 when closing the window ended the loop, 1 when
    // the timer had to.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(lastClosed.count(), 1);
}

TEST_F(WindowFixture, AScreenHoldingWorkIsKeptHiddenAndShownAgainAsItWas) {
    ContentView view(AppContext{platform, tasks}, probes);
    view.show();
    QPointer<ProbeScreen> offload = static_cast<ProbeScreen*>(view.currentScreen());
    offload->viewModel->chosenFolder = "/media/A001";
    // From here on `holdsWork` answers true, so leaving the mode must hide the screen instead of
    // destroying it.
    offload->viewModel->busy = true;

    clickMode(view, AppMode::plan);
    ASSERT_FALSE(offload.isNull()) << "kept while its work runs";
    EXPECT_TRUE(offload->isHidden());
    EXPECT_EQ(static_cast<ProbeScreen*>(view.currentScreen())->mode, AppMode::plan);
    clickMode(view, AppMode::recover);
    clickMode(view, AppMode::offload);
    EXPECT_EQ(view.currentScreen(), offload.data());
    EXPECT_TRUE(offload->isVisible());
    EXPECT_EQ(offload->viewModel->chosenFolder, "/media/A001");

    // Its work ended while it was hidden, leaving nothing to show: fresh.
    clickMode(view, AppMode::plan);
    // Nothing tells the window about this change; it has to ask the screen again when the mode is
    // chosen.
    offload->viewModel->busy = false;
    clickMode(view, AppMode::offload);
    EXPECT_TRUE(offload.isNull());
    EXPECT_TRUE(static_cast<ProbeScreen*>(view.currentScreen())->viewModel->chosenFolder.isEmpty());
    // Offload appears only first and last: the return to the busy screen in between made nothing.
    // Plan appears twice because its idle screen was dropped when it was left.
    EXPECT_EQ(made, (std::vector{AppMode::offload, AppMode::plan, AppMode::recover, AppMode::plan,
                                 AppMode::offload}));
}

/// The real window with a scripted offload of a card below a folder of its
/// own, whose gate tells drives by their folders.
struct OffloadWindowFixture : WindowFixture {
    // Must stay declared before `card`, whose initialiser uses it; members are initialised in the
    // order of their declaration.
    TestSupport::TemporaryFolder root;
    fs::path card = root / "A001";
    ScriptedOffload script;
    // Only the Offload screen is replaced by a scripted one; the other modes get their real
    // screens, so switching away behaves as in the program.
    ScreenFactory scripted = [this](AppMode mode, const AppContext& context) -> ScreenFrame* {
        if (mode == AppMode::offload) {
            return new OffloadScreen(context, script.engine(DITKit::CardFormatter(
                                                  FakeCardVolume::drivesOnly(root.path(), card))));
        }
        return makeModeScreen(mode, context);
    };
    const std::vector<DITKit::MediaFile> files{{"CLIPS/C0001.mov", 100, std::nullopt},
                                               {"CLIPS/C0002.mov", 100, std::nullopt}};

    /// Chooses the card and two drives and starts, through the page's buttons.
    OffloadScreen* startOffload(ContentView& view) {
        TestSupport::writeFile(card / "CLIPS/C0001.mov", TestSupport::patternBytes(100, 1));
        auto* screen = static_cast<OffloadScreen*>(view.currentScreen());
        auto* setup = setupPageOf(*screen);
        // The answer is queued before the click, since the click is what opens the chooser.
        platform.answerNextChooser({card});
        QTest::mouseClick(child<QPushButton>(*setup, "chooseButton"), Qt::LeftButton);
        // The stage changes only after events have been processed, and qWaitFor keeps processing
        // them while it polls. These checks are EXPECT because a fatal ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return viewModelOf(*screen)->stage() == OffloadViewModel::Stage::setup; }));
        for (const auto* drive : {"Shuttle A", "Shuttle B"}) {
            fs::create_directories(root / drive);
            platform.answerNextChooser({root / drive});
            QTest::mouseClick(child<QPushButton>(*setup, "addDriveButton"), Qt::LeftButton);
        }
        QTest::mouseClick(child<QPushButton>(*setup, "startButton"), Qt::LeftButton);
        // Once this has succeeded the run has reached the engine, and callers can read
        // `script.requests()[0]`.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !script.requests().empty(); }));
        return screen;
    }
};

TEST_F(OffloadWindowFixture, AModeClickDuringAnOffloadKeepsTheRunAndBringsBackItsResultAndGate) {
    ContentView view(AppContext{platform, tasks}, scripted);
    view.show();
    QPointer<OffloadScreen> screen = startOffload(view);

    clickMode(view, AppMode::plan);
    ASSERT_FALSE(screen.isNull()) << "the running offload's screen stays";
    EXPECT_NE(view.currentScreen(), screen.data());
    clickMode(view, AppMode::offload);
    ASSERT_EQ(view.currentScreen(), screen.data());
    EXPECT_TRUE(progressPageOf(*screen)->isVisible()) << "still running, and shown so";

    // The run ends while another mode is shown.
    clickMode(view, AppMode::transcode);
    // The result is built from the run's own request, so it matches the card and drives chosen
    // through the page.
    script.finish(verifiedResult(script.requests()[0], files));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModelOf(*screen)->stage() == OffloadViewModel::Stage::finished; }));
    clickMode(view, AppMode::offload);
    ASSERT_EQ(view.currentScreen(), screen.data());
    auto* result = resultPageOf(*screen);
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(child<Card>(*result, "verificationPanel")->title(), "All Files Verified");
    EXPECT_TRUE(child<Card>(*result, "erasePanel")->isVisible());
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(viewModelOf(*screen)->gate().has_value());
    EXPECT_TRUE(viewModelOf(*screen)->gate()->eligible);
    EXPECT_EQ(script.requests().size(), 1u) << "one run, never a second into the reel";
}

TEST_F(OffloadWindowFixture, ClosingDuringAnOffloadAsksFirstThenStopsIt) {
    ContentView view(AppContext{platform, tasks}, scripted);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QPointer<OffloadScreen> screen = startOffload(view);
    // Asked also of a screen that is not shown.
    clickMode(view, AppMode::plan);

    // The call returns false at once with the question still open, so the question does not block
    // and the test can press its buttons.
    EXPECT_FALSE(view.close());
    auto* question = child<QMessageBox>(view, "quitQuestion");
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(question->text(), "An offload is running. Stop it and quit?");
    QTest::mouseClick(child<QPushButton>(*question, "keepRunningButton"), Qt::LeftButton);
    // The old box has to be gone before the question is asked again, or the lookup by name could
    // find it instead of the new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.findChild<QMessageBox*>() == nullptr; }));
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(viewModelOf(*screen)->stage(), OffloadViewModel::Stage::running);

    // Ctrl+Q asks the same.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
    // Looked up anew, as the earlier pointer refers to a box that has been destroyed.
    question = child<QMessageBox>(view, "quitQuestion");
    QTest::mouseClick(child<QPushButton>(*question, "quitButton"), Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());

    // Quitting cancels the run at its next poll point and waits for it.
    EXPECT_TRUE(tasks.finishAll(10s));
    // The work has ended, but its outcome reaches the view model only through the event loop. The
    // window is hidden, not destroyed, so the view model can still be read.
    QCoreApplication::processEvents();
    EXPECT_EQ(viewModelOf(*screen)->errorMessage(), QString("Offload cancelled."));
}

/// The real window, its Offload screen playing a scripted offload.
struct KeyboardFixture : WindowFixture {
    ScriptedOffload script;
    ScreenFactory scripted = [this](AppMode mode, const AppContext& context) -> ScreenFrame* {
        if (mode == AppMode::offload) {
            return new OffloadScreen(context, script.engine());
        }
        return makeModeScreen(mode, context);
    };

    /// A key pressed where the keyboard sends it: the focused control, else the window.
    static void press(QWidget& window, Qt::Key key) {
        // Asked for at every key press, since the previous key may have moved the focus.
        auto* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : &window, key);
    }

    /// Whether the keyboard focus is on `page` or inside it.
    static bool hasFocusIn(const QWidget* page) {
        const auto* focused = QApplication::focusWidget();
        return focused != nullptr && (focused == page || page->isAncestorOf(focused));
    }

    /// Left and right, as a user trying to read a page might; the mode stays.
    static void arrowAround(ContentView& view) {
        // The steps add up to nothing: from the start they lead to -1, 0, 1, 0, -1, 0. A check
        // after the loop alone would miss a mode that changed and came back, so every key is
        // checked. A failed ASSERT leaves only this helper, not the test that called it.
        for (const auto key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left,
                               Qt::Key_Left, Qt::Key_Right}) {
            press(view, key);
            ASSERT_EQ(view.mode(), AppMode::offload);
            ASSERT_FALSE(child<SegmentedControl>(view, "modeSwitch")->hasFocus());
        }
    }
};

TEST_F(KeyboardFixture, ArrowKeysNeverLeaveARunningOrFinishedOffload) {
    script.answerScans({{}, {{"CLIPS/C0001.mov", 100, std::nullopt}}, {}, {}});
    ContentView view(AppContext{platform, tasks}, scripted);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    arrowAround(view);

    auto* screen = static_cast<OffloadScreen*>(view.currentScreen());
    auto* viewModel = viewModelOf(*screen);
    // These folders are never created here; the scripted engine needs only their paths.
    platform.answerNextChooser({"/media/dit/A001"});
    QTest::mouseClick(child<QPushButton>(*setupPageOf(*screen), "chooseButton"), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewModel->stage() == OffloadViewModel::Stage::setup; }));
    for (const auto* drive : {"/media/dit/Shuttle A", "/media/dit/Shuttle B"}) {
        platform.answerNextChooser({drive});
        QTest::mouseClick(child<QPushButton>(*setupPageOf(*screen), "addDriveButton"),
                          Qt::LeftButton);
    }

    // Tabbed to and pressed, "Start Offload" is disabled while it has the focus.
    auto* start = child<QPushButton>(*setupPageOf(*screen), "startButton");
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Space);
    // Checked without waiting: the key press itself must bring the stage to running.
    ASSERT_EQ(viewModel->stage(), OffloadViewModel::Stage::running);
    // Qt passes the focus on when a focused button is disabled. Were it to land on the mode
    // switch, the next arrow key would leave the offload.
    EXPECT_TRUE(hasFocusIn(progressPageOf(*screen))) << "the page that appears takes the focus";
    arrowAround(view);
    ASSERT_EQ(view.currentScreen(), screen);
    EXPECT_EQ(viewModel->stage(), OffloadViewModel::Stage::running);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !script.requests().empty(); }));
    script.finish(verifiedResult(script.requests()[0], {{"CLIPS/C0001.mov", 100, std::nullopt}}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewModel->stage() == OffloadViewModel::Stage::finished; }));
    EXPECT_TRUE(hasFocusIn(resultPageOf(*screen)));
    arrowAround(view);
    ASSERT_EQ(view.currentScreen(), screen) << "the result page and its erase are still there";

    // The Tab key still reaches the switch, and there the arrows choose a mode.
    for (int presses = 0; presses < 40 && !child<SegmentedControl>(view, "modeSwitch")->hasFocus();
         ++presses) {
        // The limit of 40 presses keeps a focus chain that never reaches the switch from looping
        // for ever; the check after the loop then fails.
        press(view, Qt::Key_Tab);
    }
    ASSERT_TRUE(child<SegmentedControl>(view, "modeSwitch")->hasFocus());
    // From Offload at index 1 one step right is index 2, Transcode.
    press(view, Qt::Key_Right);
    EXPECT_EQ(view.mode(), AppMode::transcode);
}

} // namespace
} // namespace brenlo_app
