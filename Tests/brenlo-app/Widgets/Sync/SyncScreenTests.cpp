/*
 * Drives a real SyncScreen with mouse clicks and checks its labels, colours and buttons, while
 * scanning, finding ffmpeg and running it are replaced by lambdas that read the fixture's fields.
 * A test fills `day`, opens the screen and calls scan(), which answers the fake folder chooser,
 * presses the button and waits for the result. Report, export and mux steps then follow the same
 * pattern of choosing a folder and waiting for a status line. Fields that steer the fake engine
 * have to be set before the step that reads them.
 */
#include "FakePlatformServices.h"
#include "QtPrinters.h"
#include "RowListLookup.h"
#include "TestSupport/TestSupport.h"
#include "WidgetLookup.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Sync/SyncScreen.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using DITKit::AudioClip;
using DITKit::SyncGroup;
using Theme::ColorRole;

// Scene, take and tracks are left out by default, so a bare sound("T2.WAV") stands for a recording
// without that metadata, and its row shows just name, offset and coverage.
AudioClip sound(const char* name, std::optional<std::string> scene = {},
                std::optional<std::string> take = {}, std::vector<std::string> tracks = {}) {
    return AudioClip{fs::path("/day") / name, 0, 60, 48000, scene, take, {}, {}, std::move(tracks)};
}

SyncGroup group(const char* clip, std::vector<SyncGroup::Match> matches, bool timed = true) {
    SyncGroup made{
        {fs::path("/day") / clip, 0, 10, DITKit::FrameRate::fps25, std::nullopt, 1920, 1080},
        std::move(matches)};
    // 900000 frames at 25 fps are 36000 seconds, so a timed clip is drawn as 10:00:00:00. With
    // `timed` false the start timecode stays unset and the row reads "no TC".
    if (timed) {
        made.video.startTimecode = DITKit::Timecode(900000, DITKit::FrameRate::fps25);
    }
    return made;
}

bool hasColor(const QLabel* label, ColorRole role) {
    return label->palette().color(QPalette::WindowText) == Theme::color(role);
}

struct SyncScreenTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;
    DITKit::SyncResult day;
    bool ffmpeg = true;
    // Atomic because the fake run polls it while the test changes it from its own thread.
    std::atomic<bool> holdMux = false;
    // Declared last and so destroyed first, while the platform, tasks and folder it was built with
    // still exist.
    std::unique_ptr<SyncScreen> screen;

    void TearDown() override {
        // The hold has to be lifted first: a run still waiting on it would keep finishAll from
        // ending within its 10 seconds.
        holdMux = false;
        EXPECT_TRUE(tasks.finishAll(std::chrono::seconds(10)));
    }

    void openScreen() {
        SyncViewModel::Engine engine;
        // The lambdas capture the fixture and read its fields at each call, so a test can change
        // `day` between two scans without reopening the screen. A folder named "unreadable" stands
        // for a scan that throws.
        engine.scan = [this](const fs::path& folder) {
            if (folder.filename() == "unreadable") {
                throw std::runtime_error("no");
            }
            return day;
        };
        engine.ffmpeg = [this]() -> std::optional<fs::path> {
            return ffmpeg ? std::optional<fs::path>("/usr/bin/ffmpeg") : std::nullopt;
        };
        engine.run = [this](const DITKit::ProcessRequest& request) {
            // Keeps the mux in progress for as long as the test wants to look at it. A cancelled
            // request also leaves the loop, and the default ProcessResult counts as a success for
            // the screen.
            while (holdMux && !request.isCancelled()) {
                QThread::msleep(5);
            }
            return DITKit::ProcessResult{};
        };
        screen = std::make_unique<SyncScreen>(AppContext{platform, tasks}, std::move(engine));
        screen->resize(900, 1200);
        screen->show();
    }

    template <typename T = QWidget>
    T* part(const char* name) const {
        return child<T>(*screen, name);
    }

    QString text(const char* name) const { return part<QLabel>(name)->text(); }
    // Asks whether the part would be visible if the screen were, so a part inside a hidden panel
    // counts as not shown whatever the state of the window itself.
    bool shown(const char* name) const { return part(name)->isVisibleTo(screen.get()); }
    QPushButton* button(const char* name) const { return part<QPushButton>(name); }

    // Runs the event loop while it waits, which lets queued results reach the screen. It returns
    // as soon as the condition holds, or false after 20 seconds.
    static bool waitUntil(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 20000);
    }

    void choose(const char* buttonName, const fs::path& folder) {
        // The answer has to be waiting before the click, because the click is what asks the
        // chooser for a folder.
        platform.answerNextChooser({folder});
        QTest::mouseClick(button(buttonName), Qt::LeftButton);
    }

    void scan(const fs::path& folder) {
        choose("chooseMediaButton", folder);
        QTest::mouseClick(button("scanButton"), Qt::LeftButton);
        // Checked straight after the click, before the event loop runs again, so these two lines
        // pin down the busy state. The button becoming enabled again is then the sign that the
        // scan has ended, whether it succeeded or failed.
        EXPECT_EQ(button("scanButton")->text(), "Scanning…");
        EXPECT_FALSE(button("scanButton")->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return button("scanButton")->isEnabled(); }));
    }

    /// The drawn group `row`'s piece at `line` (leading pieces, then trailing ones).
    LinePiece piece(int row, std::size_t line, std::size_t index) const {
        // Both halves of the line share one index. In a matched group's second line, for instance,
        // index 3 is the coverage, such as "96%".
        const auto drawn = child<RowList>(*screen, "groups")->rows()->row(row).lines.at(line);
        auto pieces = drawn.leading;
        pieces.insert(pieces.end(), drawn.trailing.begin(), drawn.trailing.end());
        return pieces.at(index);
    }
};

TEST_F(SyncScreenTest, SetupAsksForTheDaysMedia) {
    openScreen();
    EXPECT_EQ(part<PathField>("mediaField")->text(), "No folder selected");
    EXPECT_EQ(button("scanButton")->text(), "Scan && Group") << "a literal & in a button";
    EXPECT_FALSE(button("scanButton")->isEnabled());
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_FALSE(shown("failurePanel"));
    EXPECT_FALSE(shown("results"));

    // The folder is not created on disk. Choosing it is enough to fill the field and enable the
    // scan, and the fake scan looks at nothing but its name.
    choose("chooseMediaButton", root / "Day 3");
    EXPECT_EQ(platform.chooserRequests.back().message,
              "Choose the day's media folder (camera clips + sound WAVs)");
    EXPECT_EQ(part<PathField>("mediaField")->text(), pathText(root / "Day 3"));
    EXPECT_TRUE(button("scanButton")->isEnabled());
}

TEST_F(SyncScreenTest, AFailedScanShowsItsPanelAndNoResults) {
    openScreen();
    scan(root / "unreadable");
    EXPECT_TRUE(shown("failurePanel"));
    // The panel shows a fixed sentence, not the text "no" that the fake scan throws.
    EXPECT_EQ(text("failureText"), "Could not scan that folder.");
    EXPECT_TRUE(hasColor(part<QLabel>("failureText"), ColorRole::red));
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_FALSE(shown("results"));
}

TEST_F(SyncScreenTest, ShowsEveryGroupWithItsBestMatch) {
    // Three cases in one day: a timed clip with three overlapping takes, a clip without timecode
    // with two, and a clip with no sound at all. The best match stands first in each list; the
    // rest are merely counted, 3 - 1 = 2 "takes" and 2 - 1 = 1 "take".
    day.groups = {
        group("A001.mov", {{sound("T1.WAV", "12A", "3", {"Boom", "Lav 1"}), 1.5, 0.96},
                           {sound("T2.WAV"), 0, 0.5},
                           {sound("T3.WAV"), 0, 0.2}}),
        group("A002.mov", {{sound("T4.WAV"), 2, 0.95}, {sound("T5.WAV"), 0, 0.5}}, false),
        group("A003.mov", {}),
    };
    for (int index = 0; index < 25; ++index) {
        day.unmatchedAudio.push_back(sound("U.WAV"));
        // Gives each sound its own name, U0.WAV to U24.WAV, so the test can tell which of them the
        // panel lists.
        day.unmatchedAudio.back().url = "/day/U" + std::to_string(index) + ".WAV";
    }
    openScreen();
    scan(root / "Day 3");

    EXPECT_TRUE(screen->isTopBarShown());
    EXPECT_TRUE(shown("results"));
    EXPECT_FALSE(shown("failurePanel"));
    // A003.mov has no match, so 2 of the 3 clips count as synced, and that one gap is enough to
    // turn the heading orange.
    EXPECT_EQ(part<SymbolLabel>("groupedBadge")->text(), "3 clips · 2 synced · 25 audio unmatched");
    EXPECT_EQ(child<SymbolLabel>(*part<Card>("groupedPanel"), "heading")->color(),
              ColorRole::orange);
    const QStringList lines{
        "A001.mov  10:00:00:00\nT1.WAV  +1.50s · sc 12A · tk 3 · Boom, Lav 1  96%\n"
        "+2 more takes overlap",
        "A002.mov  no TC\nT4.WAV  +2.00s  95%\n+1 more take overlap",
        "A003.mov  10:00:00:00\nno matching audio",
    };
    EXPECT_EQ(rowsOf(*screen, "groups"), lines);
    EXPECT_EQ(piece(0, 0, 0).symbol, "film");
    EXPECT_TRUE(piece(0, 0, 1).bold) << "the camera clip's name";
    EXPECT_EQ(piece(0, 2, 0).color, ColorRole::tertiary) << "the further takes";
    EXPECT_EQ(piece(2, 1, 0).symbol, "exclamationmark.triangle");
    EXPECT_EQ(piece(2, 1, 1).color, ColorRole::orange) << "no matching audio";
    const auto unmatched = part<Card>("unmatchedPanel")->findChildren<QLabel*>("unmatchedName");
    // The panel stops at 20 names although 25 sounds are unmatched; counting from U0, the last one
    // listed is U19.
    ASSERT_EQ(unmatched.size(), 20);
    EXPECT_EQ(unmatched.back()->text(), "U19.WAV");
    // Counts the groups with a match, not all three.
    EXPECT_EQ(button("createButton")->text(), "Create 2 Synced Clips");
    EXPECT_FALSE(button("createButton")->isEnabled()) << "no output folder yet";
    EXPECT_EQ(part<PathField>("outputField")->text(), "No output folder");
    EXPECT_FALSE(shown("ffmpegWarning"));
    EXPECT_FALSE(shown("revealButton"));

    // The coverages' colours: above 95 % green, else orange.
    EXPECT_EQ(piece(0, 1, 3).text, "96%");
    EXPECT_EQ(piece(0, 1, 3).color, ColorRole::green);
    // A coverage of 0.95 lies exactly on the limit and has to stay orange, which guards the strict
    // comparison.
    EXPECT_EQ(piece(1, 1, 3).text, "95%");
    EXPECT_EQ(piece(1, 1, 3).color, ColorRole::orange);
}

TEST_F(SyncScreenTest, AllSyncedIsGreenAndNoUnmatchedPanel) {
    day.groups = {group("A001.mov", {{sound("T1.WAV"), 1, 1}})};
    openScreen();
    scan(root / "Day 3");
    EXPECT_EQ(child<SymbolLabel>(*part<Card>("groupedPanel"), "heading")->color(),
              ColorRole::green);
    EXPECT_FALSE(shown("unmatchedPanel"));
    EXPECT_EQ(button("createButton")->text(), "Create 1 Synced Clip");
}

TEST_F(SyncScreenTest, AFolderWithoutClipsIsAWarning) {
    openScreen();
    EXPECT_FALSE(shown("results"));
    // `day` is still empty here, so the scan succeeds with nothing in it. That is a warning inside
    // the results, not the failure panel.
    scan(root / "Day 3");
    EXPECT_EQ(child<SymbolLabel>(*part<Card>("groupedPanel"), "heading")->color(),
              ColorRole::orange);
    EXPECT_TRUE(shown("nothingFound"));
    EXPECT_EQ(part<SymbolLabel>("nothingFound")->text(),
              "No camera clips or sound files were found in Day 3.");
    EXPECT_EQ(part<SymbolLabel>("nothingFound")->color(), ColorRole::orange);

    // Refilling `day` and scanning again from the same page has to take the warning away.
    day.groups = {group("A001.mov", {{sound("T1.WAV"), 1, 1}})};
    scan(root / "Day 3");
    EXPECT_FALSE(shown("nothingFound"));
}

TEST_F(SyncScreenTest, StatusLinesOfTheReportAndTheExport) {
    day.groups = {group("A001.mov", {{sound("T1.WAV"), 1, 1}})};
    openScreen();
    scan(root / "Day 3");
    EXPECT_FALSE(shown("reportStatus"));
    EXPECT_FALSE(shown("exportStatus"));

    // The status lines name the folder by its last component, while the failure message further
    // down gives the full path.
    const auto folder = QString::fromStdString(root.path().filename());
    choose("saveReportButton", root.path());
    ASSERT_TRUE(waitUntil([&] { return shown("reportStatus"); }));
    EXPECT_EQ(text("reportStatus"), "Saved 2 file(s) to " + folder + ".");
    choose("exportButton", root.path());
    ASSERT_TRUE(waitUntil([&] { return shown("exportStatus"); }));
    EXPECT_EQ(text("exportStatus"), "Exported FCPXML + ALE to " + folder + ".");
    EXPECT_TRUE(hasColor(part<QLabel>("exportStatus"), ColorRole::green));
    choose("exportButton", root / "missing");
    // Waits for the text and not for visibility, since the line is already shown from the export
    // that succeeded.
    ASSERT_TRUE(waitUntil([&] {
        return text("exportStatus") == "Export failed: No such file or directory: " +
                                           QString::fromStdString((root / "missing").string()) +
                                           ".";
    }));
    EXPECT_TRUE(hasColor(part<QLabel>("exportStatus"), ColorRole::red));

    // "New Scan" and a new scan: the export's line stays, the report's goes.
    QTest::mouseClick(screen->topBarButton(), Qt::LeftButton);
    scan(root / "Day 3");
    EXPECT_FALSE(shown("reportStatus"));
    EXPECT_TRUE(shown("exportStatus"));
}

TEST_F(SyncScreenTest, MuxingShowsItsProgressThenTheStatusAndReveal) {
    // The offsets 1 and -1 cover a sound that starts before the picture and one that starts after
    // it. Both have to be counted in "2 of 2".
    day.groups = {group("A001.mov", {{sound("T1.WAV"), 1, 1}}),
                  group("A002.mov", {{sound("T2.WAV"), -1, 1}})};
    openScreen();
    scan(root / "Day 3");
    choose("chooseOutputButton", root.path());
    EXPECT_EQ(platform.chooserRequests.back().message, "Choose where to write synced clips");
    EXPECT_EQ(part<PathField>("outputField")->text(), pathText(root.path()));
    EXPECT_TRUE(button("createButton")->isEnabled());

    // Set before the click: otherwise the fake run could return at once and the spinner and
    // "Muxing 0/2…" might be gone before they are checked.
    holdMux = true;
    QTest::mouseClick(button("createButton"), Qt::LeftButton);
    EXPECT_TRUE(shown("muxSpinner"));
    EXPECT_EQ(text("muxProgress"), "Muxing 0/2…");
    EXPECT_FALSE(button("createButton")->isEnabled());
    EXPECT_TRUE(button("scanButton")->isEnabled()) << "a scan may start during a mux";
    holdMux = false;
    ASSERT_TRUE(waitUntil([&] { return shown("muxStatus"); }));

    EXPECT_FALSE(shown("muxSpinner"));
    EXPECT_FALSE(shown("muxProgress"));
    const auto folder = QString::fromStdString(root.path().filename());
    EXPECT_EQ(text("muxStatus"), "Created 2 of 2 synced clips in " + folder + ".")
        << "a sound that started after the picture is muxed too";
    EXPECT_TRUE(hasColor(part<QLabel>("muxStatus"), ColorRole::green));
    EXPECT_TRUE(shown("revealButton"));
    QTest::mouseClick(button("revealButton"), Qt::LeftButton);
    // The output folder itself is revealed, not the clips written into it.
    EXPECT_EQ(platform.revealed.back(), std::vector<fs::path>{root.path()});

    QTest::mouseClick(screen->topBarButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->isTopBarShown());
    EXPECT_FALSE(shown("results"));
    // Going back to setup empties the rows as well as hiding the results, so nothing of the old
    // day is left behind the page.
    EXPECT_TRUE(rowsOf(*screen, "groups").isEmpty());
    scan(root / "Day 3");
    EXPECT_FALSE(shown("revealButton")) << "a new scan clears the mux status";
}

TEST_F(SyncScreenTest, WithoutFfmpegTheCreateButtonStaysOff) {
    // Set before the screen opens, so the engine reports no ffmpeg whenever it is asked.
    ffmpeg = false;
    day.groups = {group("A001.mov", {{sound("T1.WAV"), 1, 1}})};
    openScreen();
    scan(root / "Day 3");
    // With a matched clip and an output folder in place, the missing ffmpeg is the one thing left
    // that can keep the button off.
    choose("chooseOutputButton", root.path());
    EXPECT_TRUE(shown("ffmpegWarning"));
    EXPECT_EQ(part<SymbolLabel>("ffmpegWarning")->text(), "ffmpeg required to mux audio.");
    EXPECT_FALSE(button("createButton")->isEnabled());
}

} // namespace
} // namespace brenlo_app
