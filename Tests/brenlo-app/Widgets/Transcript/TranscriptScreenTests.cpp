/*
 * Drives the transcript screen with simulated clicks and keys, then checks both what its widgets
 * show and what its view model holds. The fixture puts the screen over a scripted transcription
 * engine and fake platform services, so probe results, chooser answers and run results are queued
 * before the click that uses them. A run goes from the setup page through the running page to the
 * finished page, and the fixture's helpers walk that path as far as a test needs. Probes, runs,
 * downloads and saves report back through the event loop, so a test waits for a stage, a label or
 * the task queue before it asserts on their results.
 */
#include "FakePlatformServices.h"
#include "QtPrinters.h"
#include "ScriptedTranscription.h"
#include "TestSupport/TestSupport.h"
#include "TranscriptScreenParts.h"
#include "brenlo-app/Core/AppMode.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Core/Transcript/TranscriptTexts.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/ContentView.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Transcript/TranscriptFinishedPage.h"
#include "brenlo-app/Widgets/Transcript/TranscriptPreview.h"
#include "brenlo-app/Widgets/Transcript/TranscriptRunningPage.h"
#include "brenlo-app/Widgets/Transcript/TranscriptScreen.h"
#include "brenlo-app/Widgets/Transcript/TranscriptSetupPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Readiness = TranscriptViewModel::Readiness;
using SpeakerMode = TranscriptViewModel::SpeakerMode;
using Stage = TranscriptViewModel::Stage;
// The speaker label of music lines, kept as a QString for comparing with widgets and turned into a
// UTF-8 std::string where it goes into a segment. The finished page treats it as no person: it
// gets no row among the speaker names.
const QString music = "\u266A Music";

/// A label's text as the user reads it (a fixed text's markup taken off).
QString shown(const QLabel* label) {
    // A label left on Qt's automatic format is returned as it stands, tags included; only an
    // explicit RichText label is stripped.
    if (label->textFormat() != Qt::RichText) {
        return label->text();
    }
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

/// The rows shown: rows made a moment ago are shown, and rows removed are
/// gone, once the event loop has had its turn.
template <typename Widget>
std::vector<Widget*> visibleChildren(const QObject* parent, const char* name) {
    QCoreApplication::processEvents();
    // A plain processEvents() does not deliver deletions posted with deleteLater() at the same
    // loop level, so they are sent here by name. Without this a removed row could still be found
    // among the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<Widget*> found;
    for (auto* widget : parent->findChildren<Widget*>(name)) {
        // isHidden() rather than !isVisible(): a row counts as shown even when the page around it
        // is not the current one.
        if (!widget->isHidden()) {
            found.push_back(widget);
        }
    }
    return found;
}

// The screens are locals of the test bodies, so they are destroyed before TearDown runs and before
// these members go. Members are destroyed from the last to the first, which leaves the temporary
// folder standing until the tasks and the script are gone.
struct TranscriptScreenTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;
    ScriptedTranscription script;
    EmptyModelsFolder models;

    // Some tests end with work still under way, such as a run just started or a second download.
    // It has to end here within ten seconds, or the test fails.
    void TearDown() override { EXPECT_TRUE(tasks.finishAll(10s)); }

    // `readiness` holds three flags: whisper-cli, ffmpeg and speaker separation, in that order.
    // The default has every tool there.
    std::unique_ptr<TranscriptScreen>
    makeScreen(Readiness readiness = ScriptedTranscription::allReady) {
        auto screen = std::make_unique<TranscriptScreen>(AppContext{platform, tasks},
                                                         script.engine(readiness));
        screen->resize(960, 900);
        // isVisible() is true only when the ancestors are shown too, so without this every
        // visibility check on the page would be false.
        screen->show();
        return screen;
    }

    // Keeps the event loop turning while it polls, so results from background tasks can reach the
    // widgets. Gives false after 20 seconds; the callers assert on it.
    static bool waitUntil(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 20000);
    }

    // The event is sent directly, so what the button does at once has already happened on return.
    // What it starts in the background has not.
    void click(const QObject* parent, const char* name) {
        QTest::mouseClick(child<QAbstractButton>(*parent, name), Qt::LeftButton);
    }

    /// Chooses a clip with `channels` through the page's button, and the folder.
    void chooseClipAndFolder(TranscriptScreen& screen, std::int64_t channels) {
        // Zero channels gives a clip with no audio stream at all; 2 gives one stream of two
        // channels, not two streams.
        std::vector<std::int64_t> streams;
        if (channels > 0) {
            streams.push_back(channels);
        }
        // The answer has to be in place before the click, since choosing the clip is what starts
        // the probe. The nullopt is the start timecode, shown later as "Start TC none".
        script.answerProbe(root / "A001C003.mov",
                           {DITKit::FrameRate::fps24, std::nullopt, std::move(streams)});
        platform.answerNextChooser({root / "A001C003.mov"});
        click(setupPageOf(screen), "chooseClip");
        // The page reaches the setup stage only when the probe is done. A failed ASSERT leaves
        // this helper but not the test that called it, which then goes on without a folder.
        ASSERT_TRUE(waitUntil([&] { return viewModelOf(screen)->stage() == Stage::setup; }));
        platform.answerNextChooser({root / "out"});
        click(setupPageOf(screen), "chooseOutput");
    }

    QPushButton* start(const TranscriptScreen& screen) {
        return child<QPushButton>(*setupPageOf(screen), "createTranscript");
    }

    /// A run of `transcript` ended on the finished page.
    void finish(TranscriptScreen& screen, DITKit::Transcript transcript) {
        // Goes by separate files with a single file, so the run can start whatever the transcript
        // holds. The chooser answer is queued first because addFiles() takes it.
        chooseClipAndFolder(screen, 1);
        viewModelOf(screen)->setSpeakerMode(SpeakerMode::files);
        platform.answerNextChooser({root / "host.wav"});
        viewModelOf(screen)->addFiles();
        // Scripted before the click, because the click starts the run that hands this transcript
        // back. The path is the document that the finished page later opens and reveals.
        script.finish(std::move(transcript), root / "out/A001C003_transcript.docx");
        click(setupPageOf(screen), "createTranscript");
        ASSERT_TRUE(waitUntil([&] { return viewModelOf(screen)->stage() == Stage::finished; }));
    }
};

TEST_F(TranscriptScreenTest, ANewScreenWaitsForAClipAndAFolder) {
    auto screen = makeScreen();
    auto* page = setupPageOf(*screen);
    EXPECT_EQ(screen->currentPage(), page);
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_EQ(screen->topBarButton()->text(), "New Transcript");
    EXPECT_EQ(page->findChild<QWidget*>("setupNeeded"), nullptr) << "every tool is there";
    EXPECT_EQ(child<PathField>(*page, "clipPath")->text(), "No clip selected");
    EXPECT_FALSE(child<QWidget>(*page, "probing")->isVisible());
    EXPECT_FALSE(child<QWidget>(*page, "channelBadge")->isVisible());
    auto* modes = child<SegmentedControl>(*page, "speakerMode");
    EXPECT_EQ(modes->segments(), (QStringList{"Auto-detect", "ISO channels", "Separate files"}));
    EXPECT_EQ(modes->currentIndex(), 0);
    auto* count = child<QComboBox>(*page, "numSpeakers");
    EXPECT_EQ(count->currentText(), "Auto (count faces)");
    // "Auto" at index 0 and ten fixed counts after it, so index 1 means one speaker.
    EXPECT_EQ(count->count(), 11);
    EXPECT_EQ(shown(child<QLabel>(*page, "speakerCountNote")),
              "Auto counts distinct faces in the footage to decide how many speakers there are. "
              "Override only if it gets the count wrong.");
    EXPECT_FALSE(child<QWidget>(*page, "diarizationWarning")->isVisible());
    EXPECT_TRUE(child<QCheckBox>(*page, "readSlate")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*page, "appearanceHints")->isChecked());
    EXPECT_EQ(child<PathField>(*page, "outputPath")->text(), "No folder selected");
    EXPECT_FALSE(start(*screen)->isEnabled());

    count->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so the
    // signal is sent by hand to reach the view model.
    emit count->activated(1);
    EXPECT_EQ(viewModelOf(*screen)->numSpeakers(), 1);
    EXPECT_EQ(shown(child<QLabel>(*page, "speakerCountNote")),
              "Override: group everyone into exactly 1 speaker.");

    // The clip shows by its name, the folder by its full path.
    chooseClipAndFolder(*screen, 0);
    EXPECT_EQ(child<PathField>(*page, "clipPath")->text(), "A001C003.mov");
    EXPECT_EQ(child<PathField>(*page, "outputPath")->text(), pathText(root / "out"));
    EXPECT_EQ(child<SymbolLabel>(*page, "channelBadge")->text(), "0 ISO channels");
    EXPECT_EQ(child<SymbolLabel>(*page, "timecodeBadge")->text(), "Start TC none");
    EXPECT_TRUE(child<QWidget>(*page, "channelBadge")->isVisible());
    // Auto-detect asks for no channel: a clip with no audio stream can start once it has a folder.
    EXPECT_TRUE(start(*screen)->isEnabled());
}

TEST_F(TranscriptScreenTest, SetupNeededNamesEachMissingToolOnEveryPage) {
    // One set of tools and the lines expected for it; no lines means that the panel must not exist
    // at all.
    struct Row {
        Readiness readiness;
        std::vector<QString> lines;
    };
    // setupNeeded() takes ffmpeg first and whisper-cli second, the reverse of Readiness: {false,
    // true, true} lacks whisper-cli and pairs with setupNeeded(true, false). The third flag adds
    // no line here, as the last row shows; a missing speaker separation has its own warning on the
    // setup page.
    const Row rows[]{
        {{false, false, true}, TranscriptText::setupNeeded(false, false)},
        {{false, true, true}, TranscriptText::setupNeeded(true, false)},
        {{true, false, false}, TranscriptText::setupNeeded(false, true)},
        {{true, true, false}, {}},
    };
    ASSERT_EQ(rows[0].lines.size(), 2u);
    EXPECT_TRUE(rows[0].lines[0].startsWith("ffmpeg not found"));
    for (const auto& row : rows) {
        auto screen = makeScreen(row.readiness);
        for (const QWidget* page : std::initializer_list<const QWidget*>{
                 setupPageOf(*screen), runningPageOf(*screen), finishedPageOf(*screen)}) {
            // Looked up with findChild(), which gives null when there is no panel, because that is
            // a valid outcome here.
            auto* panel = page->findChild<Card*>("setupNeeded");
            ASSERT_EQ(panel != nullptr, !row.lines.empty());
            if (panel == nullptr) {
                continue;
            }
            EXPECT_EQ(panel->title(), "Setup Needed");
            std::vector<QString> lines;
            for (const auto* line : panel->findChildren<QLabel*>("setupLine")) {
                lines.push_back(shown(line));
            }
            auto expected = row.lines;
            // The texts mark commands with back quotes, which the labels turn into markup, so the
            // quotes are taken off before comparing with the plain text.
            for (auto& line : expected) {
                line.remove('`');
            }
            EXPECT_EQ(lines, expected);
        }
    }
    auto screen = makeScreen({false, true, true});
    EXPECT_TRUE(shown(setupPageOf(*screen)->findChild<QLabel*>("setupLine"))
                    .contains("build whisper-cli from whisper.cpp"))
        << "back-quoted parts lose their quotes";
}

TEST_F(TranscriptScreenTest, ChannelRowsAreNamedAndTickedInPlace) {
    auto screen = makeScreen();
    auto* page = setupPageOf(*screen);
    // The mode is chosen before there is a clip, so the page has no channels to list and shows a
    // hint instead. The hint goes once the probe has found some.
    child<SegmentedControl>(*page, "speakerMode")->setCurrentIndex(1);
    EXPECT_TRUE(child<QWidget>(*page, "isoHint")->isVisible());
    chooseClipAndFolder(*screen, 2);
    EXPECT_FALSE(child<QWidget>(*page, "isoHint")->isVisible());
    const auto rows = visibleChildren<QWidget>(page, "speakerRow");
    ASSERT_EQ(rows.size(), 2u);
    // Channels count from 0 but the default names from 1, so channel 0 is "Speaker 1".
    EXPECT_EQ(child<QLabel>(*rows[0], "channel")->text(), "Ch 0");
    EXPECT_EQ(child<QLineEdit>(*rows[0], "name")->text(), "Speaker 1");
    EXPECT_EQ(child<QLabel>(*rows[1], "channel")->text(), "Ch 1");
    EXPECT_EQ(child<QLineEdit>(*rows[1], "name")->placeholderText(), "Name");
    EXPECT_TRUE(start(*screen)->isEnabled());

    // Typing goes to the row without making the field again.
    auto* name = child<QLineEdit>(*rows[0], "name");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Host");
    EXPECT_EQ(viewModelOf(*screen)->speakers()[0].name, "Host");
    // Compares pointers: a field made again on each keystroke would lose the focus and the cursor,
    // which must stand after the four letters typed.
    EXPECT_EQ(visibleChildren<QLineEdit>(page, "name").front(), name);
    EXPECT_EQ(name->cursorPosition(), 4);

    // Unticks both channels in turn, then ticks the second again. One ticked channel is enough to
    // start, none is not.
    QTest::mouseClick(child<QCheckBox>(*rows[0], "enabled"), Qt::LeftButton);
    EXPECT_TRUE(start(*screen)->isEnabled());
    QTest::mouseClick(child<QCheckBox>(*rows[1], "enabled"), Qt::LeftButton);
    EXPECT_FALSE(start(*screen)->isEnabled()) << "no channel left";
    QTest::mouseClick(child<QCheckBox>(*rows[1], "enabled"), Qt::LeftButton);
    EXPECT_TRUE(start(*screen)->isEnabled());
    // Only ticked rows go into the request. Row 0, now "Host", is off, so what is left is channel
    // 1 under its untouched default name.
    EXPECT_EQ(viewModelOf(*screen)->startRequest()->speakers,
              (std::vector<DITKit::SpeakerTrack>{{"Speaker 2", 1, std::nullopt}}));
}

TEST_F(TranscriptScreenTest, FileRowsKeepTheirOrderAndNamesWhenOneGoes) {
    auto screen = makeScreen();
    auto* page = setupPageOf(*screen);
    chooseClipAndFolder(*screen, 1);
    child<SegmentedControl>(*page, "speakerMode")->setCurrentIndex(2);
    EXPECT_TRUE(visibleChildren<QWidget>(page, "fileRow").empty());
    EXPECT_TRUE(child<QWidget>(*page, "addFiles")->isVisible());
    // The clip's own channel does not count in this mode; at least one file is needed.
    EXPECT_FALSE(start(*screen)->isEnabled());

    // Three files from one opening of the chooser; the rows keep this order, and each name starts
    // as the file name without its extension.
    platform.answerNextChooser({root / "boom.wav", root / "lav A.wav", root / "lav B.wav"});
    click(page, "addFiles");
    auto rows = visibleChildren<QWidget>(page, "fileRow");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(child<ElidedLabel>(*rows[1], "file")->text(), "lav A.wav");
    auto* third = child<QLineEdit>(*rows[2], "name");
    third->selectAll();
    QTest::keyClicks(third, "Guest");
    EXPECT_TRUE(start(*screen)->isEnabled());

    // Removes the middle row, so that a name kept by position instead of by file would show:
    // "Guest" has to move from index 2 to index 1 with its file.
    QTest::mouseClick(child<QToolButton>(*rows[1], "remove"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Fetched again because the old list still holds the pointer of the row just removed.
    rows = visibleChildren<QWidget>(page, "fileRow");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(child<QLineEdit>(*rows[0], "name")->text(), "boom");
    EXPECT_EQ(child<QLineEdit>(*rows[1], "name")->text(), "Guest");
    QTest::mouseClick(child<QToolButton>(*rows[0], "remove"), Qt::LeftButton);
    // Uses a row from the same list after the first one has been removed, so removing a file must
    // leave the widgets of the other rows alive.
    QTest::mouseClick(child<QToolButton>(*rows[1], "remove"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleChildren<QWidget>(page, "fileRow").empty());
    EXPECT_FALSE(start(*screen)->isEnabled()) << "no file left";
}

TEST_F(TranscriptScreenTest, WithoutSpeakerSeparationOnlyChannelsOrFilesCanStart) {
    // Only speaker separation is missing, which the default Auto-detect mode needs.
    auto screen = makeScreen({true, true, false});
    auto* page = setupPageOf(*screen);
    chooseClipAndFolder(*screen, 2);
    auto* warning = child<QWidget>(*page, "diarizationWarning");
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(shown(warning->findChild<QLabel*>()),
              TranscriptText::diarizationNotSetUp().remove('`'));
    EXPECT_FALSE(start(*screen)->isEnabled());

    // Return presses the default action only while it is enabled.
    QTest::keyClick(child<QLineEdit>(*page, "name"), Qt::Key_Return);
    EXPECT_EQ(viewModelOf(*screen)->stage(), Stage::setup);
    child<SegmentedControl>(*page, "speakerMode")->setCurrentIndex(1);
    EXPECT_TRUE(start(*screen)->isEnabled());
    QTest::keyClick(visibleChildren<QLineEdit>(page, "name").front(), Qt::Key_Return);
    // Checked without waiting: the stage and the page change during the key press itself, before
    // the run has produced anything.
    EXPECT_EQ(viewModelOf(*screen)->stage(), Stage::running);
    EXPECT_EQ(screen->currentPage(), runningPageOf(*screen));
}

TEST_F(TranscriptScreenTest, TheModelPickerAndTheDownloadLine) {
    {
        // This screen is made while the models folder is empty and is gone before the files below
        // are written.
        auto screen = makeScreen();
        auto* page = setupPageOf(*screen);
        EXPECT_TRUE(child<QLabel>(*page, "noModels")->isVisible());
        EXPECT_EQ(child<QLabel>(*page, "noModels")->text(), "No models installed.");
        EXPECT_FALSE(child<QComboBox>(*page, "modelPicker")->isVisible());
        EXPECT_TRUE(child<QToolButton>(*page, "downloadMenu")->isVisible())
            << "a model can be downloaded when there is none";
    }
    // Written before the second screen is made, which then lists them. The expected order is not
    // by name: "medium.en" comes ahead of "base.en".
    TestSupport::writeFile(models / "ggml-medium.en.bin", std::string(3000, 'm'));
    TestSupport::writeFile(models / "ggml-base.en.bin", std::string(1000, 'b'));
    auto screen = makeScreen();
    auto* page = setupPageOf(*screen);
    auto* picker = child<QComboBox>(*page, "modelPicker");
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), "medium.en");
    EXPECT_EQ(picker->itemText(1), "base.en");
    // The two directions in turn: the view model's choice moves the picker, then a choice in the
    // picker reaches the view model. As before, activated has to be emitted by hand.
    viewModelOf(*screen)->setSelectedModel(models / "ggml-base.en.bin");
    EXPECT_EQ(picker->currentText(), "base.en");
    emit picker->activated(0);
    EXPECT_EQ(viewModelOf(*screen)->selectedModel(), models / "ggml-medium.en.bin");

    auto* menu = child<QToolButton>(*page, "downloadMenu");
    QStringList entries;
    for (const auto* action : menu->menu()->actions()) {
        entries << action->text();
    }
    EXPECT_EQ(entries, (QStringList{"small.en  (~466 MB, more accurate)",
                                    "medium.en  (~1.5 GB, best)", "base.en  (~142 MB, fast)"}));
    // Keeps the download from ending at once, so that the state in between can be checked.
    script.holdDownloads();
    menu->menu()->actions()[0]->trigger();
    EXPECT_FALSE(menu->isVisible()) << "no second download can be asked for";
    auto* downloading = child<QWidget>(*page, "downloading");
    EXPECT_TRUE(downloading->isVisible());
    EXPECT_EQ(downloading->findChild<QLabel*>()->text(), "Downloading small.en\u2026");
    // The held download ends here as a failure. Its result then needs a turn of the event loop to
    // reach the page, hence the processEvents() before the checks.
    EXPECT_TRUE(tasks.finishAll(10s));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->isVisible()) << "a failed download gives the menu back";
    EXPECT_FALSE(downloading->isVisible());
    // and says why, in red, as the other failures are shown.
    auto* status = child<QLabel>(*page, "downloadStatus");
    ASSERT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), "Could not download small.en: the host could not be reached.");
    EXPECT_EQ(status->palette().color(QPalette::WindowText), Theme::color(Theme::ColorRole::red));
    // A new download takes the line away while it runs.
    menu->menu()->actions()[1]->trigger();
    EXPECT_FALSE(status->isVisible());

    click(page, "revealModels");
    EXPECT_EQ(platform.revealed.back(), std::vector<fs::path>{models.path()});
}

TEST_F(TranscriptScreenTest, TheRunningPageFollowsThePhaseUntilCancelled) {
    auto screen = makeScreen();
    chooseClipAndFolder(*screen, 1);
    click(setupPageOf(*screen), "createTranscript");
    EXPECT_EQ(screen->currentPage(), runningPageOf(*screen));
    // The report arrives while the run is under way and reaches the label through the event loop,
    // so the text is waited for.
    script.report({DITKit::TranscribeProgress::Phase::extracting, "Host", 0, 1});
    auto* phase = child<QLabel>(*runningPageOf(*screen), "phase");
    ASSERT_TRUE(waitUntil([&] { return phase->text() == "Extracting Host\u2026"; }));
    click(runningPageOf(*screen), "cancel");
    // Cancelling also ends on the finished page, with the failure panel in place of the
    // transcript.
    ASSERT_TRUE(waitUntil([&] { return screen->currentPage() == finishedPageOf(*screen); }));
    auto* page = finishedPageOf(*screen);
    EXPECT_TRUE(screen->isTopBarShown());
    EXPECT_TRUE(child<QWidget>(*page, "failure")->isVisible());
    auto* error = child<QLabel>(*page, "errorText");
    EXPECT_EQ(error->text(), "Transcription cancelled.");
    EXPECT_TRUE(error->textInteractionFlags() & Qt::TextSelectableByMouse) << "it can be copied";
    EXPECT_FALSE(child<QWidget>(*page, "ready")->isVisible()) << "no partial transcript";

    QTest::mouseClick(screen->topBarButton(), Qt::LeftButton);
    EXPECT_EQ(screen->currentPage(), setupPageOf(*screen));
    // Going back keeps the clip, so a cancelled run can be started again without choosing it anew.
    EXPECT_EQ(child<PathField>(*setupPageOf(*screen), "clipPath")->text(), "A001C003.mov");
}

// Gives each transcript the same start, so a line's timecode follows from its start in seconds
// alone.
DITKit::Transcript transcriptOf(std::vector<DITKit::TranscriptSegment> segments) {
    DITKit::Transcript transcript;
    transcript.segments = std::move(segments);
    // The timecode is counted in frames: 10 hours x 3600 seconds x 24 frames = 864000, which is
    // 10:00:00:00.
    transcript.startTimecode = DITKit::Timecode(10 * 3600 * 24, DITKit::FrameRate::fps24);
    transcript.sourceName = "A001C003.mov";
    return transcript;
}

TEST_F(TranscriptScreenTest, TheFinishedPageShowsOnlyThePanelsWithSomethingInThem) {
    const auto hint = DITKit::AppearanceHint{"Speaker 1", "10:00:00:12", 1, 1, "navy"};
    // Raw lines alone are not a field: this slate is present but must not bring up the slate
    // panel, while a single take number does.
    DITKit::SlateInfo emptySlate;
    emptySlate.rawLines = {"unreadable"};
    DITKit::SlateInfo takeOnly;
    takeOnly.take.emplace("4");
    // A transcript and, for each of the three optional panels, whether it should be shown. `what`
    // names the case in a failure message.
    struct Row {
        const char* what;
        DITKit::Transcript transcript;
        bool speakerNames, slate, appearances;
    };
    auto speech = transcriptOf({{"Speaker 1", 1.5, 2, "Hello."}});
    auto withEverything = speech;
    withEverything.slate = takeOnly;
    withEverything.appearances = {{"Speaker 1", hint}};
    auto withEmptySlate = speech;
    withEmptySlate.slate = emptySlate;
    const Row rows[]{
        {"music only", transcriptOf({{music.toStdString(), 0, 1, "\u266A"}}), false, false, false},
        {"no slate, no hints", speech, true, false, false},
        {"a slate with no field read", withEmptySlate, true, false, false},
        {"everything", withEverything, true, true, true},
    };
    // A new screen for each case, so no panel can stay visible from the case before.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto screen = makeScreen();
        finish(*screen, row.transcript);
        auto* page = finishedPageOf(*screen);
        EXPECT_FALSE(child<QWidget>(*page, "failure")->isVisible());
        EXPECT_TRUE(child<QWidget>(*page, "ready")->isVisible());
        EXPECT_TRUE(child<QWidget>(*page, "preview")->isVisible());
        EXPECT_EQ(child<QWidget>(*page, "speakerNames")->isVisible(), row.speakerNames);
        EXPECT_EQ(child<QWidget>(*page, "slate")->isVisible(), row.slate);
        EXPECT_EQ(child<QWidget>(*page, "appearances")->isVisible(), row.appearances);
        // Each case has exactly one line, music included, so the badge is the same for all of
        // them.
        EXPECT_EQ(child<SymbolLabel>(*page, "readyBadge")->text(),
                  "1 lines \u00B7 start 10:00:00:00");
    }
}

TEST_F(TranscriptScreenTest, ARenameRelabelsThePreviewAtOnceAndTheRestAfterTheSave) {
    // Speaker 1 speaks twice, so a rename has to reach both lines; the music line has to keep out
    // of the speaker names.
    auto transcript = transcriptOf({{"Speaker 1", 1.5, 2, "Hello."},
                                    {"Speaker 2", 3, 4, "Hi."},
                                    {music.toStdString(), 5, 6, "\u266A"},
                                    {"Speaker 1", 7, 8, "Bye."}});
    transcript.appearances = {
        {"Speaker 1", DITKit::AppearanceHint{"Speaker 1", "10:00:01:12", 1, 1, "navy"}}};
    auto screen = makeScreen();
    finish(*screen, transcript);
    auto* page = finishedPageOf(*screen);
    auto* preview = previewOf(*page);
    ASSERT_EQ(preview->rowCount(), 4);
    // The line starts 1.5 seconds in: one second and 0.5 x 24 = 12 frames after 10:00:00:00.
    EXPECT_EQ(preview->timecode(0), "10:00:01:12");
    EXPECT_EQ(preview->speaker(0), "Speaker 1");
    EXPECT_EQ(preview->text(0), "Hello.");
    EXPECT_EQ(preview->speaker(2), music);

    const auto rows = visibleChildren<QWidget>(page, "speakerNameRow");
    // Four lines and three labels, but two rows: one for each person, however often they speak,
    // and none for music.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(child<QLabel>(*rows[0], "original")->text(), "Speaker 1");
    EXPECT_EQ(child<QLabel>(*rows[0], "hint")->text(), "person in navy");
    // A speaker with no hint gets no hint label at all, not an empty one.
    EXPECT_EQ(rows[1]->findChild<QLabel*>("hint"), nullptr);
    auto* name = child<QLineEdit>(*rows[0], "name");
    EXPECT_EQ(name->placeholderText(), "Speaker 1");
    name->selectAll();
    QTest::keyClicks(name, "Anna");
    // Both lines of Speaker 1 change while typing, before any save, and Speaker 2 keeps its name.
    EXPECT_EQ(preview->speaker(0), "Anna");
    EXPECT_EQ(preview->speaker(3), "Anna");
    EXPECT_EQ(preview->speaker(1), "Speaker 2");
    auto* appearance = child<QWidget>(*page, "appearanceRow");
    EXPECT_EQ(appearance->findChildren<QLabel*>().front()->text(), "Speaker 1")
        << "the hints follow the saved transcript";

    // A line moved through its menu, made when it opens.
    EXPECT_EQ(preview->findChild<QMenu*>(), nullptr);
    // The click has to return while the menu is still open, or the test could not look into it; a
    // menu that ran its own event loop would block here.
    QTest::mouseClick(preview, Qt::LeftButton, {}, preview->speakerRect(1).center());
    auto* menu = preview->findChild<QMenu*>("reassignMenu");
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (const auto* action : menu->actions()) {
        entries << action->text();
    }
    // The menu offers the edited names, followed by the two labels that are not people. The
    // indexes used below rest on this order: 2 is "Sound" and 3 is music.
    EXPECT_EQ(entries, (QStringList{"Anna", "Speaker 2", "Sound", music}));
    menu->actions()[3]->trigger();
    menu->close();
    EXPECT_EQ(preview->speaker(1), music);

    // The same from the keyboard: down to the last line, its menu, "Sound".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    preview->setFocus();
    QTest::keyClick(preview, Qt::Key_End);
    EXPECT_EQ(preview->currentRow(), 3);
    QTest::keyClick(preview, Qt::Key_Down);
    EXPECT_EQ(preview->currentRow(), 3) << "no line after the last";
    QTest::keyClick(preview, Qt::Key_Return);
    menu = preview->findChild<QMenu*>("reassignMenu");
    ASSERT_NE(menu, nullptr);
    menu->actions()[2]->trigger();
    menu->close();
    EXPECT_EQ(preview->speaker(3), "Sound");
    // Gives the last line back to its first speaker. Reassigning goes by the original name, not by
    // the "Anna" it is shown under.
    viewModelOf(*screen)->reassign(viewModelOf(*screen)->editedSegments()[3].id, "Speaker 1");

    click(page, "resave");
    // The save runs in the background; a status is there only once it has ended.
    ASSERT_TRUE(waitUntil([&] { return viewModelOf(*screen)->renameStatus().has_value(); }));
    auto* status = child<QLabel>(*page, "renameStatus");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), "Applied edits and re-saved the .docx.");
    EXPECT_EQ(status->palette().color(QPalette::WindowText), Theme::color(Theme::ColorRole::green));
    // The hint rows are looked up again, as the save may replace them. The name rows may not be
    // replaced: the pointer from before the save must still match.
    appearance = visibleChildren<QWidget>(page, "appearanceRow").front();
    EXPECT_EQ(appearance->findChildren<QLabel*>().front()->text(), "Anna");
    EXPECT_EQ(name, child<QLineEdit>(*visibleChildren<QWidget>(page, "speakerNameRow")[0], "name"))
        << "a save makes no row again";

    click(page, "openDocx");
    click(page, "showInFolder");
    // The whole list is compared, so the document must have been opened exactly once; for the
    // folder only the last request is checked.
    EXPECT_EQ(platform.opened, std::vector<fs::path>{root / "out/A001C003_transcript.docx"});
    EXPECT_EQ(platform.revealed.back(),
              std::vector<fs::path>{root / "out/A001C003_transcript.docx"});
}

TEST_F(TranscriptScreenTest, TheTranscriptModeOfTheWindowIsThisScreen) {
    ContentView window(AppContext{platform, tasks});
    window.setMode(AppMode::transcript);
    // qobject_cast gives null for a screen of another type, so this checks which kind of screen
    // the mode brought up.
    EXPECT_NE(qobject_cast<TranscriptScreen*>(window.currentScreen()), nullptr);
}

} // namespace
} // namespace brenlo_app
