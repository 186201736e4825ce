/*
 * Drives the transcode screen through its setup, running and finished pages with a fake chooser
 * and a transcoder whose progress and outcomes each test scripts. A test makes a screen, adds
 * clips and an output folder, presses start, and then waits on the view model before it looks at
 * the widgets. Widgets are looked up by name on the page being shown, so the same helper call can
 * find a different widget once the stage changes. Outcomes are taken in clip order, and a clip
 * without a scripted end keeps running until it is given one or the batch is cancelled.
 */
#include "DITKit/Transcode/TranscodeError.h"
#include "FakePlatformServices.h"
#include "QtPrinters.h"
#include "ScriptedTranscoder.h"
#include "TestSupport/TestSupport.h"
#include "WidgetLookup.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Symbols.h"
#include "brenlo-app/Widgets/Theme.h"
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using DITKit::TranscodePreset;
using Stage = TranscodeViewModel::Stage;

/// A Transcode screen shown on the offscreen desktop with fake platform
/// services and a scripted transcoder.
struct TranscodeScreenTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;
    ScriptedTranscoder script;

    // Each test holds its screen in a local variable, so the screen is already gone when this
    // waits for the remaining background work.
    void TearDown() override { EXPECT_TRUE(tasks.finishAll(std::chrono::seconds(10))); }

    std::unique_ptr<TranscodeScreen> makeScreen(bool ffmpegAvailable = true) {
        // The screen works with references to the fixture's members and the script's engine, so it
        // must not outlive the fixture.
        auto screen = std::make_unique<TranscodeScreen>(AppContext{platform, tasks},
                                                        script.engine(ffmpegAvailable));
        screen->resize(900, 900);
        screen->show();
        return screen;
    }

    static TranscodeViewModel* viewModelOf(const TranscodeScreen& screen) {
        // The view model is reached as a named child object of the screen. Tests use it to wait
        // for a stage and to check that a control's change has arrived.
        return child<TranscodeViewModel>(screen, "viewModel");
    }

    /// Whether the panel's title line draws `symbol` and its text in `tint`.
    static bool headingShows(const Card& card, std::string_view symbol, Theme::ColorRole tint) {
        const auto* heading = child<SymbolLabel>(card, "heading");
        // Draws the expected symbol at the headline's pixel size and compares it pixel by pixel
        // with the pictures in the heading. Another symbol, tint or size gives a different image
        // and fails the check.
        const auto expected = Symbols::pixmap(symbol, Theme::color(tint),
                                              Theme::font(Theme::FontRole::headline).pixelSize())
                                  .toImage();
        bool drawn = false;
        for (const auto* label : heading->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // The label that carries the text has no pixmap and is passed over.
            drawn = drawn || (!label->pixmap().isNull() && label->pixmap().toImage() == expected);
        }
        return heading->color() == tint && drawn;
    }

    static bool waitUntil(const std::function<bool()>& condition) {
        // Keeps the event loop running while it waits, up to 20 seconds, so results queued by
        // background work can arrive.
        return QTest::qWaitFor(condition, 20000);
    }

    /// The one widget of that name on the page shown.
    template <typename Widget = QWidget>
    static Widget* find(const TranscodeScreen& screen, const char* name) {
        // Finds hidden widgets too, so a test can read a label or press a button without showing
        // it first. Other pages can hold widgets of the same name, which is why the search starts
        // at the current page and not at the screen.
        const auto found = screen.currentPage()->findChildren<Widget*>(name);
        EXPECT_EQ(found.size(), 1) << name;
        // The count check above records a failure without stopping the test: with no match the
        // caller gets null, with several the first one.
        return found.isEmpty() ? nullptr : found.front();
    }

    /// Every widget of that name on the page shown that is not hidden.
    template <typename Widget = QWidget>
    static QList<Widget*> shown(const TranscodeScreen& screen, const char* name) {
        QList<Widget*> visible;
        for (auto* widget : screen.currentPage()->findChildren<Widget*>(name)) {
            // Judged relative to the page, so a widget inside a hidden card is left out even if it
            // was not hidden itself.
            if (widget->isVisibleTo(screen.currentPage())) {
                visible << widget;
            }
        }
        return visible;
    }

    static bool isShown(const TranscodeScreen& screen, const char* name) {
        return !shown(screen, name).isEmpty();
    }

    /// Clicks and lets the screen settle (rows it adds are shown by a queued event).
    static void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    void addClips(const TranscodeScreen& screen, const std::vector<std::string>& names) {
        std::vector<fs::path> clips;
        for (const auto& name : names) {
            // These are paths only; no clip is written to disk, and the scripted transcoder does
            // not need one.
            clips.push_back(root / name);
        }
        // The answer has to be queued before the click that opens the chooser.
        platform.answerNextChooser(clips);
        click(find<QPushButton>(screen, "addClips"));
    }

    void chooseOutput(const TranscodeScreen& screen) {
        platform.answerNextChooser({root / "out"});
        click(find<QPushButton>(screen, "chooseOutput"));
    }

    static QStringList texts(const QList<SymbolLabel*>& labels) {
        QStringList list;
        for (const auto* label : labels) {
            list << label->text();
        }
        return list;
    }
};

TEST_F(TranscodeScreenTest, ANewScreenShowsAnEmptySetup) {
    auto screen = makeScreen();
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_FALSE(isShown(*screen, "ffmpegRequired"));
    ASSERT_TRUE(isShown(*screen, "clipsHint"));
    EXPECT_EQ(find<QLabel>(*screen, "clipsHint")->text(), "Add one or more clips to transcode.");
    EXPECT_EQ(find<PathField>(*screen, "destination")->text(), "No folder selected");
    // Trimmed because entries may be indented under their group's heading.
    EXPECT_EQ(find<QComboBox>(*screen, "preset")->currentText().trimmed(), "ProRes 422 HQ");
    EXPECT_FALSE(find<QCheckBox>(*screen, "applyLUT")->isChecked());
    EXPECT_FALSE(isShown(*screen, "lutPath"));
    EXPECT_EQ(find<SegmentedControl>(*screen, "resolution")->currentIndex(), 0);
    EXPECT_FALSE(isShown(*screen, "commandPreviewCard"));
    auto* start = find<QPushButton>(*screen, "start");
    EXPECT_EQ(start->text(), "Transcode 0 clips");
    EXPECT_FALSE(start->isEnabled());
}

TEST_F(TranscodeScreenTest, AClipAndAFolderShowThePreviewAndEnableStart) {
    auto screen = makeScreen();
    addClips(*screen, {"A001.mov"});
    chooseOutput(*screen);
    EXPECT_TRUE(isShown(*screen, "commandPreviewCard"));
    EXPECT_EQ(find<QLabel>(*screen, "commandPreview")->text(),
              viewModelOf(*screen)->commandPreview());
    EXPECT_EQ(find<PathField>(*screen, "destination")->text(),
              QString::fromStdString((root / "out").string()));
    auto* start = find<QPushButton>(*screen, "start");
    EXPECT_EQ(start->text(), "Transcode 1 clip");
    EXPECT_TRUE(start->isEnabled());

    // Removing the last clip brings the hint back and hides the preview.
    auto removes = shown<QToolButton>(*screen, "removeClip");
    // Rows are counted with shown() and not find(), because find() would report a failure if there
    // were no row or several.
    ASSERT_EQ(removes.size(), 1);
    click(removes.front());
    EXPECT_TRUE(viewModelOf(*screen)->inputs().empty());
    EXPECT_TRUE(shown<QToolButton>(*screen, "removeClip").isEmpty());
    EXPECT_TRUE(isShown(*screen, "clipsHint"));
    EXPECT_FALSE(isShown(*screen, "commandPreviewCard"));
    // The same button object is still in use after the clip is removed; its text is updated in
    // place.
    EXPECT_EQ(start->text(), "Transcode 0 clips");
}

TEST_F(TranscodeScreenTest, WithoutFFmpegTheNoticeStandsAboveEveryPageAndStartStaysOff) {
    auto screen = makeScreen(false);
    ASSERT_TRUE(isShown(*screen, "ffmpegRequired"));
    const auto* banner = find<Card>(*screen, "ffmpegRequired");
    EXPECT_EQ(banner->title(), "FFmpeg Required");
    const auto labels = banner->findChildren<QLabel*>();
    // Searches all the labels of the card, so the instructions may move to another label, but both
    // phrases have to stand in the same one.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text().contains("sudo apt install ffmpeg") &&
               label->text().contains("then reopen corvessa.");
    }));
    addClips(*screen, {"A001.mov"});
    chooseOutput(*screen);
    // The command can still be previewed without ffmpeg. Clips and destination are set, so the
    // missing program is what keeps start off.
    EXPECT_TRUE(isShown(*screen, "commandPreviewCard"));
    EXPECT_FALSE(find<QPushButton>(*screen, "start")->isEnabled());
    // The other pages carry the notice as well.
    for (auto* page : screen->findChildren<PageColumn*>()) {
        EXPECT_EQ(page->findChildren<Card*>("ffmpegRequired").size(), 1);
    }
}

TEST_F(TranscodeScreenTest, TheLookControlsAndTheSizeReachTheViewModel) {
    auto screen = makeScreen();
    addClips(*screen, {"A001.mov"});
    chooseOutput(*screen);
    auto* applyLUT = find<QCheckBox>(*screen, "applyLUT");
    auto* start = find<QPushButton>(*screen, "start");
    EXPECT_FALSE(isShown(*screen, "lutProblem"));
    // Turning the switch on with no file chosen blocks a batch that was ready to start until a
    // usable file is chosen or the switch is turned off again.
    click(applyLUT);
    EXPECT_TRUE(viewModelOf(*screen)->applyLUT());
    ASSERT_TRUE(isShown(*screen, "lutPath"));
    EXPECT_EQ(find<PathField>(*screen, "lutPath")->text(), "No .cube selected");
    EXPECT_TRUE(isShown(*screen, "chooseLUT"));
    // The switch on without a usable LUT: the page says why the batch cannot start.
    ASSERT_TRUE(isShown(*screen, "lutProblem"));
    EXPECT_EQ(find<QLabel>(*screen, "lutProblem")->text(),
              "No LUT chosen: choose a .cube or .3dl file, or turn off \u201CApply a 3D "
              "LUT\u201D.");
    EXPECT_FALSE(start->isEnabled());

    // The file exists, so the message has to come from its type and not from a missing file.
    TestSupport::writeFile(root / "Show.png", "not a look");
    platform.answerNextChooser({root / "Show.png"});
    click(find<QPushButton>(*screen, "chooseLUT"));
    EXPECT_EQ(find<QLabel>(*screen, "lutProblem")->text(),
              "Unsupported LUT type: .png (use .cube or .3dl)");
    EXPECT_FALSE(start->isEnabled());

    // The size line alone, with no table after it, is enough for the screen to accept the file and
    // enable start.
    TestSupport::writeFile(root / "Show.cube", "LUT_3D_SIZE 2\n");
    platform.answerNextChooser({root / "Show.cube"});
    click(find<QPushButton>(*screen, "chooseLUT"));
    EXPECT_EQ(find<PathField>(*screen, "lutPath")->text(),
              QString::fromStdString((root / "Show.cube").string()));
    EXPECT_FALSE(isShown(*screen, "lutProblem"));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(find<QLabel>(*screen, "commandPreview")->text().contains("lut3d=file="));
    click(applyLUT);
    EXPECT_FALSE(isShown(*screen, "lutPath"));
    // Turning the switch off hides the path and takes the filter out of the command, but the
    // chosen file is kept in the view model.
    EXPECT_EQ(viewModelOf(*screen)->lutURL(), root / "Show.cube");
    EXPECT_FALSE(find<QLabel>(*screen, "commandPreview")->text().contains("lut3d="));

    auto* resolution = find<SegmentedControl>(*screen, "resolution");
    EXPECT_EQ(resolution->segments(),
              (QStringList{"Full (source)", "UHD 3840", "HD 1920", "Proxy 1280"}));
    // Segment 2 is "HD 1920". The value limits the long edge, so the command carries 1920 for both
    // width and height and suits upright pictures as well.
    QTest::mouseClick(resolution, Qt::LeftButton, {}, resolution->segmentRect(2).center());
    EXPECT_EQ(viewModelOf(*screen)->scaleLongEdge(), 1920);
    EXPECT_TRUE(find<QLabel>(*screen, "commandPreview")->text().contains("scale=w=1920:h=1920"));
    QTest::mouseClick(resolution, Qt::LeftButton, {}, resolution->segmentRect(0).center());
    // "Full (source)" is stored as no value at all, not as a size of zero.
    EXPECT_EQ(viewModelOf(*screen)->scaleLongEdge(), std::nullopt);
}

TEST_F(TranscodeScreenTest, ThePresetMenuIsGroupedByEditSystem) {
    auto screen = makeScreen();
    auto* picker = find<QComboBox>(*screen, "preset");
    QStringList entries;
    for (int index = 0; index < picker->count(); ++index) {
        // Group headings are told apart from presets by having no user data; the test marks them
        // with "# " so that one list checks order and grouping together.
        const bool heading = !picker->itemData(index, Qt::UserRole).isValid();
        entries << (heading ? "# " : "") + picker->itemText(index).trimmed();
    }
    EXPECT_EQ(entries, (QStringList{"# Resolve / Premiere", "ProRes 422 Proxy", "ProRes 422",
                                    "ProRes 422 HQ", "# Avid", "DNxHR LB", "DNxHR HQ", "# Review",
                                    "H.264 Review"}));
    // Matched by content, because an indented entry would not equal the bare name.
    const int dnxhrHQ = picker->findText("DNxHR HQ", Qt::MatchContains);
    picker->setCurrentIndex(dnxhrHQ);
    // Changing the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the test sends the signal itself.
    emit picker->activated(dnxhrHQ);
    EXPECT_EQ(viewModelOf(*screen)->preset(), TranscodePreset::dnxhrHQ);
}

TEST_F(TranscodeScreenTest, TheRunningPageCountsFromOneAndShowsOnlyWhatFFmpegReported) {
    auto screen = makeScreen();
    addClips(*screen, {"a.mov", "b.mov", "c.mov"});
    chooseOutput(*screen);
    // Nothing is scripted yet, so the first clip stays in progress and the page can be checked
    // before any report. The index counts from 0 and the line from 1, hence "Clip 1 of 3".
    click(find<QPushButton>(*screen, "start"));
    ASSERT_EQ(viewModelOf(*screen)->stage(), Stage::running);
    EXPECT_EQ(find<QLabel>(*screen, "clipLine")->text(), "Clip 1 of 3: a.mov");
    EXPECT_EQ(find<QLabel>(*screen, "presetName")->text(), "ProRes 422 HQ");
    EXPECT_EQ(find<QLabel>(*screen, "percent")->text(), "0%");
    EXPECT_FALSE(isShown(*screen, "speed"));
    EXPECT_FALSE(isShown(*screen, "fps"));
    EXPECT_EQ(find<SymbolLabel>(*screen, "done")->text(), "0 done");

    // ffmpeg's first block: no rate and no speed yet.
    script.report({0.05, 0.5, 10, 0.0, "0x"});
    // Waits for the view model first, then handles pending events so that the labels have caught
    // up before they are read.
    ASSERT_TRUE(waitUntil([&] { return viewModelOf(*screen)->progress().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(find<QLabel>(*screen, "percent")->text(), "5%");
    // A rate of 0.0 and a speed of "0x" mean nothing was measured yet, so both badges stay hidden
    // and do not show a zero.
    EXPECT_FALSE(isShown(*screen, "speed"));
    EXPECT_FALSE(isShown(*screen, "fps"));

    // Ends the first clip, so the report that follows belongs to the second.
    script.finish();
    script.report({0.999, 9.99, 10, 23.976, "1.53x"});
    ASSERT_TRUE(waitUntil([&] { return viewModelOf(*screen)->currentIndex() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(find<QLabel>(*screen, "clipLine")->text(), "Clip 2 of 3: b.mov");
    // 0.999 is cut down to 99 and not rounded up to 100, so a clip still running does not look
    // finished. The frame rate is rounded instead: 23.976 becomes "24 fps".
    EXPECT_EQ(find<QLabel>(*screen, "percent")->text(), "99%");
    EXPECT_EQ(find<QProgressBar>(*screen, "progress")->value(), 99);
    EXPECT_EQ(find<SymbolLabel>(*screen, "speed")->text(), "1.53x");
    EXPECT_EQ(find<SymbolLabel>(*screen, "fps")->text(), "24 fps");
    EXPECT_TRUE(isShown(*screen, "speed"));
    EXPECT_EQ(find<SymbolLabel>(*screen, "done")->text(), "1 done");
    for (const char* badge : {"speed", "fps", "done"}) {
        auto* label = find<SymbolLabel>(*screen, badge);
        // The badges were empty or hidden when the page was laid out, so the layout has to give
        // them more room once their text arrives.
        EXPECT_GE(label->width(), label->sizeHint().width()) << badge << " is cut";
    }

    auto* cancel = find<QPushButton>(*screen, "cancel");
    // The second clip has no scripted end, so it is the cancel that brings the batch to the
    // finished stage, with the third clip still to come. The button stays enabled after the click.
    click(cancel);
    EXPECT_TRUE(cancel->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return viewModelOf(*screen)->stage() == Stage::finished; }));
}

TEST_F(TranscodeScreenTest, AFailedClipEndsOnCompletedWithErrorsAndNewBatchKeepsTheSetup) {
    auto screen = makeScreen();
    addClips(*screen, {"a.mov", "b.mov", "c.mov"});
    chooseOutput(*screen);
    TestSupport::writeFile(root / "Show.cube", "LUT_3D_SIZE 2\n");
    platform.answerNextChooser({root / "Show.cube"});
    // The switch itself is not clicked in this test. Choosing a file turns it on, as the check
    // after the return to setup shows.
    click(find<QPushButton>(*screen, "chooseLUT"));
    QTest::mouseClick(find<SegmentedControl>(*screen, "resolution"), Qt::LeftButton, {},
                      find<SegmentedControl>(*screen, "resolution")->segmentRect(3).center());
    // The three outcomes are queued before start, in the order of the clips: a.mov succeeds, b.mov
    // fails, c.mov succeeds under another output name. The failure in the middle also shows that
    // the batch goes on after it.
    script.finish();
    script.fail(DITKit::TranscodeError::ffmpegFailed(1, "Invalid data").what());
    script.finish(root / "out" / "c 2.mov");
    click(find<QPushButton>(*screen, "start"));
    ASSERT_TRUE(waitUntil([&] { return viewModelOf(*screen)->stage() == Stage::finished; }));

    EXPECT_TRUE(screen->isTopBarShown());
    const auto* card = find<Card>(*screen, "finished");
    EXPECT_EQ(card->title(), "Completed with Errors");
    EXPECT_TRUE(headingShows(*card, "exclamationmark.triangle.fill", Theme::ColorRole::orange));
    EXPECT_EQ(find<SymbolLabel>(*screen, "summary")->text(), "2 of 3 clips \u2192 ProRes 422 HQ");
    // Lists the names of the files written, so the third clip appears as "c 2.mov" and not as
    // c.mov.
    EXPECT_EQ(texts(shown<SymbolLabel>(*screen, "completed")), (QStringList{"a.mov", "c 2.mov"}));
    for (const auto* line : shown<SymbolLabel>(*screen, "completed")) {
        EXPECT_EQ(line->color(), Theme::ColorRole::green);
    }
    EXPECT_EQ(texts(shown<SymbolLabel>(*screen, "failureName")), QStringList{"b.mov"});
    // The message holds the exit code 1 in brackets and ffmpeg's own text on the next line.
    EXPECT_EQ(find<QLabel>(*screen, "failureMessage")->text(), "ffmpeg failed (1):\nInvalid data");

    // The report's status line stands beside its button once the files are written.
    EXPECT_FALSE(isShown(*screen, "reportStatus"));
    platform.answerNextChooser({root / "Reports"});
    click(find<QPushButton>(*screen, "saveReport"));
    ASSERT_TRUE(waitUntil([&] { return isShown(*screen, "reportStatus"); }));
    EXPECT_EQ(find<QLabel>(*screen, "reportStatus")->text(), "Saved 2 file(s) to Reports.");
    EXPECT_TRUE(find<QPushButton>(*screen, "saveReport")->isEnabled());

    // Back on the setup page, the three clips, the LUT with its switch and the chosen resolution
    // are all still there, so start is enabled without choosing anything again.
    click(screen->topBarButton());
    EXPECT_EQ(viewModelOf(*screen)->stage(), Stage::setup);
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_EQ(shown<QToolButton>(*screen, "removeClip").size(), 3);
    EXPECT_TRUE(find<QCheckBox>(*screen, "applyLUT")->isChecked());
    EXPECT_EQ(find<SegmentedControl>(*screen, "resolution")->currentIndex(), 3);
    EXPECT_TRUE(find<QPushButton>(*screen, "start")->isEnabled());
}

TEST_F(TranscodeScreenTest, ACleanBatchEndsOnTranscodeComplete) {
    auto screen = makeScreen();
    addClips(*screen, {"a.mov"});
    chooseOutput(*screen);
    // The outcome is queued first, so the batch can run to its end as soon as start is pressed.
    script.finish();
    click(find<QPushButton>(*screen, "start"));
    ASSERT_TRUE(waitUntil([&] { return viewModelOf(*screen)->stage() == Stage::finished; }));
    const auto* card = find<Card>(*screen, "finished");
    EXPECT_EQ(card->title(), "Transcode Complete");
    EXPECT_TRUE(headingShows(*card, "checkmark.seal.fill", Theme::ColorRole::green));
    // The summary says "clips" even for one, unlike the start button, which reads "Transcode 1
    // clip".
    EXPECT_EQ(find<SymbolLabel>(*screen, "summary")->text(), "1 of 1 clips \u2192 ProRes 422 HQ");
    EXPECT_TRUE(shown<QWidget>(*screen, "failure").isEmpty());
}

} // namespace
} // namespace brenlo_app
