/*
 * Drives SyncViewModel through a day's work: choose a folder, scan, choose an output, mux, export
 * and save a report. The fixture replaces the scan, the ffmpeg lookup and the process runner with
 * its own lambdas, and chooser answers are queued on FakePlatformServices before the call that
 * opens the chooser. Scan, mux, export and report end in the background, so a test runs the Qt
 * event loop until the stage or a status changes. Exports and reports go to real temporary
 * folders, and the last test starts a real process to check that quitting stops it.
 */
#include "FakePlatformServices.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WAVFiles.h"
#include "brenlo-app/Core/Sync/SyncViewModel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using DITKit::AudioClip;
using DITKit::SyncGroup;
using DITKit::SyncResult;
using DITKit::VideoClip;
using Stage = SyncViewModel::Stage;

// A 10 second clip that starts at 36000 s. The 10 comes back as `-t 10.0` in the ffmpeg arguments.
VideoClip camera(const fs::path& path) {
    return VideoClip{path, 36000, 10, DITKit::FrameRate::fps25, std::nullopt, 1920, 1080};
}

AudioClip sound(const fs::path& path) {
    return AudioClip{path, 35990, 60, 48000, {}, {}, {}, {}, {}};
}

// Without an offset the group has no sound and counts as unsynced. The sound's start time is the
// same for each offset, so the tests also show that the mux uses the stored offset and not the
// difference of the two start times.
SyncGroup group(const std::string& clip, std::optional<double> offset) {
    SyncGroup made{camera("/day/" + clip), {}};
    if (offset) {
        made.audio.push_back({sound("/day/T_" + clip + ".WAV"), *offset, 1.0});
    }
    return made;
}

/// Records every mux process and answers each with the next exit status.
struct FakeRunner {
    // Requests arrive from a background task, so the list is guarded while it grows. The tests
    // read it without the lock once the stage shows that the mux has ended.
    std::mutex lock;
    std::vector<DITKit::ProcessRequest> requests;
    // Answers each request until a test sets another value; a status other than 0 counts as a
    // failed clip.
    int status = 0;

    SyncedClipMux::Runner runner() {
        // The lambda holds a pointer to this object, so the FakeRunner must outlive each mux that
        // uses it.
        return [this](const DITKit::ProcessRequest& request) {
            std::lock_guard guard(lock);
            requests.push_back(request);
            DITKit::ProcessResult result;
            result.status = status;
            return result;
        };
    }
};

// Background tasks call lambdas that point at these members, so the tasks must have ended before
// the fixture is destroyed.
struct SyncViewModelTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;
    FakeRunner runner;
    SyncResult scanResult;
    bool ffmpegThere = true;

    // Runs after the test's own view models are gone and before the members go. A task that does
    // not end within 10 s fails the test.
    void TearDown() override { EXPECT_TRUE(tasks.finishAll(10s)); }

    // The lambdas read scanResult and ffmpegThere when they are called, so a test can change
    // either after the view model is made and the next scan or lookup sees it.
    SyncViewModel::Engine engine() {
        SyncViewModel::Engine parts;
        parts.scan = [this](const fs::path& folder) {
            if (folder.filename() == "unreadable") {
                // The view model turns this exception into its own message; the text "no" does not
                // reach the page.
                throw std::runtime_error("no");
            }
            return scanResult;
        };
        parts.ffmpeg = [this]() -> std::optional<fs::path> {
            return ffmpegThere ? std::optional<fs::path>("/usr/bin/ffmpeg") : std::nullopt;
        };
        parts.run = runner.runner();
        return parts;
    }

    static bool waitUntil(const std::function<bool()>& condition) {
        // Runs the event loop while waiting, which background results need to reach the view
        // model; a plain sleep would hold them back. The 20000 ms are a limit, and the wait ends
        // as soon as the condition holds.
        return QTest::qWaitFor(condition, 20000);
    }

    void chooseMedia(SyncViewModel& viewModel, const fs::path& folder) {
        // The answer must be queued first, because chooseMediaDir() asks the chooser within the
        // call.
        platform.answerNextChooser({folder});
        viewModel.chooseMediaDir();
    }

    // Returns when the scan has ended either way, so a caller that needs a result checks the stage
    // itself. A failed ASSERT leaves this helper but not the test that called it.
    void scanned(SyncViewModel& viewModel, const fs::path& folder) {
        chooseMedia(viewModel, folder);
        viewModel.scan();
        ASSERT_TRUE(waitUntil([&] { return viewModel.stage() != Stage::scanning; }));
    }

    // The stage changes inside mux(), before the event loop runs again. The final wait depends on
    // that: otherwise it would end at once on the results stage from before the mux.
    void muxed(SyncViewModel& viewModel, const fs::path& output) {
        platform.answerNextChooser({output});
        viewModel.chooseOutput();
        ASSERT_TRUE(viewModel.canMux());
        viewModel.mux();
        EXPECT_EQ(viewModel.stage(), Stage::muxing);
        EXPECT_FALSE(viewModel.canMux());
        ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    }
};

TEST_F(SyncViewModelTest, ScansTheChosenFolderAndShowsTheResultOrTheFailure) {
    scanResult.groups = {group("A001.mov", 10.0)};
    SyncViewModel viewModel(AppContext{platform, tasks}, engine());
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    EXPECT_FALSE(viewModel.canScan());
    EXPECT_TRUE(viewModel.ffmpegReady());

    chooseMedia(viewModel, root / "Day 3");
    ASSERT_EQ(platform.chooserRequests.size(), 1u);
    EXPECT_EQ(platform.chooserRequests[0].message,
              "Choose the day's media folder (camera clips + sound WAVs)");
    EXPECT_TRUE(viewModel.canScan());
    viewModel.scan();
    EXPECT_EQ(viewModel.stage(), Stage::scanning);
    EXPECT_FALSE(viewModel.canScan());
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    ASSERT_TRUE(viewModel.results());
    ASSERT_EQ(viewModel.results()->groups.size(), 1u);
    EXPECT_EQ(viewModel.results()->groups[0].clipName, "A001.mov");

    // This folder name makes the fake scan throw. The stage then falls back to setup with a
    // message, not to the earlier results.
    chooseMedia(viewModel, root / "unreadable");
    viewModel.scan();
    EXPECT_FALSE(viewModel.results()) << "a new scan clears the old result at once";
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() != Stage::scanning; }));
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    EXPECT_EQ(viewModel.errorMessage(), "Could not scan that folder.");

    platform.cancelNextChooser();
    viewModel.chooseMediaDir();
    EXPECT_EQ(viewModel.mediaDir(), root / "unreadable") << "a cancelled chooser changes nothing";
}

TEST_F(SyncViewModelTest, MuxesEveryClipWithItsSoundFromTheOffset) {
    // Offsets as the shortest text that reads back, never in exponent form.
    const std::pair<double, const char*> offsets[]{
        {1.5, "1.5"}, {12.0, "12.0"}, {0.00001, "0.00001"}};
    for (const auto& [offset, text] : offsets) {
        TestSupport::TemporaryFolder out;
        scanResult.groups = {group("A001C003.mov", offset)};
        SyncViewModel viewModel(AppContext{platform, tasks}, engine());
        scanned(viewModel, root / "Day 3");
        // The runner belongs to the fixture, so requests from the previous round would still be in
        // the list.
        runner.requests.clear();
        muxed(viewModel, out.path());
        ASSERT_EQ(runner.requests.size(), 1u);
        EXPECT_EQ(runner.requests[0].executable, "/usr/bin/ffmpeg");
        // `-ss` stands before the second `-i`, so it seeks in the sound and leaves the picture
        // alone. `apad` adds silence without end, and `-t` with the clip's 10 s is what stops the
        // output.
        const std::vector<std::string> expected{"-y",
                                                "-v",
                                                "error",
                                                "-i",
                                                "/day/A001C003.mov",
                                                "-ss",
                                                text,
                                                "-i",
                                                "/day/T_A001C003.mov.WAV",
                                                "-map",
                                                "0:v",
                                                "-map",
                                                "1:a",
                                                "-c:v",
                                                "copy",
                                                "-c:a",
                                                "pcm_s16le",
                                                "-af",
                                                "apad",
                                                "-t",
                                                "10.0",
                                                (out / "A001C003_synced.mov").string()};
        EXPECT_EQ(runner.requests[0].arguments, expected) << offset;
        EXPECT_EQ(runner.requests[0].standardError.kind(), DITKit::ProcessOutput::Kind::discard);

        // The name is taken now: the next mux of the clip picks the next free one.
        runner.requests.clear();
        // The fake runner wrote nothing, yet the first name is in use, because the mux claims a
        // name by creating the file before the process starts.
        viewModel.mux();
        ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
        ASSERT_EQ(runner.requests.size(), 1u);
        EXPECT_EQ(runner.requests[0].arguments.back(), (out / "A001C003_synced 2.mov").string());
    }
}

TEST_F(SyncViewModelTest, MuxesEveryMatchedClip) {
    struct Case {
        const char* what;
        std::vector<SyncGroup> groups;
        std::vector<std::string> muxed;
        StatusLine status;
    };
    // The totals count clips with a usable match. In the second row A has no sound and C has NaN
    // as its offset, so the result is a full 2 of 2 and not 2 of 4. Negative and zero offsets are
    // muxed like positive ones.
    const Case cases[]{
        {"a sound that started later",
         {group("A.mov", std::nullopt), group("B.mov", -2.0)},
         {"B_synced.mov"},
         {"Created 1 of 1 synced clip in out.", true}},
        {"an offset that is no number is left out",
         {group("A.mov", std::nullopt), group("B.mov", -0.5), group("C.mov", std::nan("")),
          group("D.mov", 0.0)},
         {"B_synced.mov", "D_synced.mov"},
         {"Created 2 of 2 synced clips in out.", true}},
        {"3 matched, 1 later",
         {group("A.mov", 3.0), group("B.mov", -1.0), group("C.mov", 0.25)},
         {"A_synced.mov", "B_synced.mov", "C_synced.mov"},
         {"Created 3 of 3 synced clips in out.", true}},
    };
    for (const auto& c : cases) {
        TestSupport::TemporaryFolder parent;
        // A folder with a fixed name, as the status line shows the last part of the output path.
        const auto out = parent / "out";
        fs::create_directory(out);
        scanResult.groups = c.groups;
        SyncViewModel viewModel(AppContext{platform, tasks}, engine());
        scanned(viewModel, root / "Day 3");
        runner.requests.clear();
        muxed(viewModel, out);
        std::vector<std::string> names;
        for (const auto& request : runner.requests) {
            names.push_back(fs::path(request.arguments.back()).filename().string());
        }
        EXPECT_EQ(names, c.muxed) << c.what;
        EXPECT_EQ(viewModel.muxStatus(), c.status) << c.what;
        EXPECT_EQ(viewModel.muxDone(), static_cast<int>(c.muxed.size())) << c.what;
    }
}

TEST_F(SyncViewModelTest, AFailingClipCountsAsNotWritten) {
    scanResult.groups = {group("A.mov", 1.0), group("B.mov", 2.0), group("C.mov", 1.0)};
    // A sound of 0 s is recognised without running ffmpeg, so C counts as a clip without samples
    // and the exit status 1 applies to A and B.
    scanResult.groups[2].audio[0].clip.duration = 0;
    runner.status = 1;
    SyncViewModel viewModel(AppContext{platform, tasks}, engine());
    scanned(viewModel, root / "Day 3");
    muxed(viewModel, root.path());
    const auto folder = QString::fromStdString(root.path().filename());
    EXPECT_EQ(viewModel.muxStatus(),
              (StatusLine{"Created 0 of 3 synced clips in " + folder +
                              ". 1 clip not made: its sound file holds no samples. ffmpeg failed "
                              "on 2 clips.",
                          false}));
    // Counts the clips dealt with, not the files made: it reaches 3 with none created.
    EXPECT_EQ(viewModel.muxDone(), 3);
}

TEST_F(SyncViewModelTest, MuxWaitsForAResultAFolderAndFfmpeg) {
    scanResult.groups = {group("A.mov", 1.0)};
    SyncViewModel viewModel(AppContext{platform, tasks}, engine());
    // Without a result the call does nothing, and the stage stays at setup.
    viewModel.mux();
    EXPECT_EQ(viewModel.stage(), Stage::setup) << "no result";
    scanned(viewModel, root / "Day 3");
    EXPECT_FALSE(viewModel.canMux()) << "no output folder";
    platform.answerNextChooser({root.path()});
    viewModel.chooseOutput();
    EXPECT_EQ(platform.chooserRequests.back().message, "Choose where to write synced clips");
    EXPECT_TRUE(viewModel.canMux());

    ffmpegThere = false; // uninstalled since the mode opened
    // mux() looks for ffmpeg again and does not rely on the earlier answer, so it returns with no
    // stage change, no status and no process.
    viewModel.mux();
    EXPECT_EQ(viewModel.stage(), Stage::results);
    EXPECT_FALSE(viewModel.muxStatus());
    EXPECT_TRUE(runner.requests.empty());

    // A view model that finds no ffmpeg from the beginning can still scan and choose a folder, but
    // not mux.
    SyncViewModel withoutFFmpeg(AppContext{platform, tasks}, engine());
    EXPECT_FALSE(withoutFFmpeg.ffmpegReady());
    scanned(withoutFFmpeg, root / "Day 3");
    platform.answerNextChooser({root.path()});
    withoutFFmpeg.chooseOutput();
    EXPECT_FALSE(withoutFFmpeg.canMux());

    // With a result, a folder and ffmpeg in place, a scan without one matched clip still leaves
    // nothing to mux.
    scanResult.groups = {group("A.mov", std::nullopt)};
    ffmpegThere = true;
    SyncViewModel nothingSynced(AppContext{platform, tasks}, engine());
    scanned(nothingSynced, root / "Day 3");
    platform.answerNextChooser({root.path()});
    nothingSynced.chooseOutput();
    EXPECT_FALSE(nothingSynced.canMux());
}

TEST_F(SyncViewModelTest, NewScanKeepsTheFoldersTheExportStatusAndTheMuxCount) {
    scanResult.groups = {group("A.mov", 1.0)};
    SyncViewModel viewModel(AppContext{platform, tasks}, engine());
    scanned(viewModel, root / "Day 3");
    muxed(viewModel, root.path());
    platform.answerNextChooser({root.path()});
    viewModel.exportEditorial();
    ASSERT_TRUE(waitUntil([&] { return viewModel.exportStatus().has_value(); }));
    platform.answerNextChooser({root.path()});
    viewModel.saveReport();
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));

    // Clears what belongs to the last result: the panels, the error, the mux status and the report
    // status. The folders, the export status and the count of muxed clips stay, and canMux() is
    // false again because the result is gone.
    viewModel.reset();
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    EXPECT_FALSE(viewModel.results());
    EXPECT_FALSE(viewModel.errorMessage());
    EXPECT_FALSE(viewModel.muxStatus());
    EXPECT_FALSE(viewModel.reportStatus());
    EXPECT_EQ(viewModel.mediaDir(), root / "Day 3");
    EXPECT_EQ(viewModel.outputDir(), root.path());
    EXPECT_TRUE(viewModel.exportStatus());
    EXPECT_EQ(viewModel.muxDone(), 1);
    EXPECT_FALSE(viewModel.canMux());
    EXPECT_TRUE(viewModel.canScan()) << "a new scan needs no new folder";

    // Shows the output folder, which the reset kept.
    viewModel.reveal();
    EXPECT_EQ(platform.revealed.back(), std::vector<fs::path>{root.path()});
}

TEST_F(SyncViewModelTest, ExportsFCPXMLAndALENamedAfterTheDay) {
    EXPECT_EQ(SyncViewModel::editorialBaseName(root / "Day 3"), "Day 3");
    // With the trailing slash the last part of the path is empty, so the name has to come from the
    // part before it. With no folder at all, a fixed name is used.
    EXPECT_EQ(SyncViewModel::editorialBaseName(fs::path("/shoot/Day 3/")), "Day 3");
    EXPECT_EQ(SyncViewModel::editorialBaseName(std::nullopt), "corvessa_sync");

    scanResult.groups = {group("A.mov", 1.0)};
    TestSupport::TemporaryFolder exports;
    // Unlike a mux, which moves on to a free name, an export takes the plain name again and
    // replaces this file.
    TestSupport::writeFile(exports / "Day 3.ale", "an older export");
    SyncViewModel viewModel(AppContext{platform, tasks}, engine());
    scanned(viewModel, root / "Day 3");
    platform.answerNextChooser({exports.path()});
    viewModel.exportEditorial();
    EXPECT_EQ(platform.chooserRequests.back().message, "Export FCPXML + ALE to…");
    ASSERT_TRUE(waitUntil([&] { return viewModel.exportStatus().has_value(); }));
    const auto folder = QString::fromStdString(exports.path().filename());
    EXPECT_EQ(viewModel.exportStatus(),
              (StatusLine{"Exported FCPXML + ALE to " + folder + ".", true}));
    EXPECT_EQ(platform.revealed.back(),
              (std::vector<fs::path>{exports / "Day 3.fcpxml", exports / "Day 3.ale"}));
    EXPECT_NE(TestSupport::readFile(exports / "Day 3.ale"), "an older export");
}

TEST_F(SyncViewModelTest, AnExportSaysWhatWasWrittenAndWhyTheRestFailed) {
    // In the texts, {folder} is the chosen folder and {name} its name.
    struct Case {
        const char* what;
        std::vector<std::string> inTheWay; // folders standing where a file goes
        // Sub-folder to choose inside the temporary folder. Empty means the temporary folder
        // itself; "missing" is not created.
        const char* chosen;
        const char* status;
        std::vector<std::string> revealed;
    };
    // The two files fail independently: a folder standing under a file's name blocks that file and
    // the other is still written. When both fail with the same text, as for the missing folder,
    // the reason is given once.
    const Case cases[]{
        {"both written", {}, "", "Exported FCPXML + ALE to {name}.", {"Day 3.fcpxml", "Day 3.ale"}},
        {"the FCPXML failed",
         {"Day 3.fcpxml"},
         "",
         "Exported ALE to {name}. The FCPXML could not be written: Is a directory: "
         "{folder}/Day 3.fcpxml.",
         {"Day 3.ale"}},
        {"the ALE failed",
         {"Day 3.ale"},
         "",
         "Exported FCPXML to {name}. The ALE could not be written: Is a directory: "
         "{folder}/Day 3.ale.",
         {"Day 3.fcpxml"}},
        {"both failed, each for its own reason",
         {"Day 3.fcpxml", "Day 3.ale"},
         "",
         "Export failed: Is a directory: {folder}/Day 3.fcpxml; Is a directory: "
         "{folder}/Day 3.ale.",
         {}},
        {"both failed for one reason",
         {},
         "missing",
         "Export failed: No such file or directory: {folder}.",
         {}},
    };
    scanResult.groups = {group("A.mov", 1.0)};
    SyncViewModel viewModel(AppContext{platform, tasks}, engine());
    scanned(viewModel, root / "Day 3");
    for (const auto& c : cases) {
        TestSupport::TemporaryFolder exports;
        for (const auto& name : c.inTheWay) {
            fs::create_directory(exports / name);
        }
        const auto folder = *c.chosen ? exports / c.chosen : exports.path();
        platform.answerNextChooser({folder});
        viewModel.exportEditorial();
        EXPECT_FALSE(viewModel.exportStatus()) << "cleared when the export starts";
        // One view model serves the rows in turn, so this wait would end at once on the previous
        // status if the start had not cleared it.
        ASSERT_TRUE(waitUntil([&] { return viewModel.exportStatus().has_value(); }));
        const auto status =
            QString(c.status)
                .replace("{folder}", QString::fromStdString(folder.string()))
                .replace("{name}", QString::fromStdString(exports.path().filename()));
        // The flag is true when both files were written; half an export does not count as a
        // success.
        EXPECT_EQ(viewModel.exportStatus(), (StatusLine{status, c.revealed.size() == 2})) << c.what;

        std::vector<fs::path> revealed;
        // What the folder may hold afterwards: the blocking folders and the files that were
        // written.
        std::set<std::string> left(c.inTheWay.begin(), c.inTheWay.end());
        for (const auto& name : c.revealed) {
            revealed.push_back(folder / name);
            left.insert(name);
        }
        // When nothing was written, the last list passed on must be empty and not the files of an
        // earlier row.
        EXPECT_EQ(platform.revealed.back(), revealed) << c.what;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(exports.path())) {
            names.insert(entry.path().filename());
        }
        EXPECT_EQ(names, left) << c.what << ": no half-written file is left";
    }

    const auto last = viewModel.exportStatus();
    // The chooser is asked before the old status is cleared, so a cancel leaves that status in
    // place.
    platform.cancelNextChooser();
    viewModel.exportEditorial();
    EXPECT_EQ(viewModel.exportStatus(), last) << "a cancelled chooser changes nothing";
}

TEST_F(SyncViewModelTest, SavesTheReportNamedAfterTheDay) {
    scanResult.groups = {group("A.mov", 1.0)};
    SyncViewModel viewModel(AppContext{platform, tasks}, engine());
    scanned(viewModel, root / "Day 3");
    TestSupport::TemporaryFolder reports;
    platform.answerNextChooser({reports.path()});
    viewModel.saveReport();
    EXPECT_EQ(platform.chooserRequests.back().message, "Save Sync Report to…");
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));
    const auto folder = QString::fromStdString(reports.path().filename());
    EXPECT_EQ(viewModel.reportStatus(), (StatusLine{"Saved 2 file(s) to " + folder + ".", true}));
    EXPECT_TRUE(fs::exists(reports / "Sync_Report_Day_3.csv"));
    // A CSV and a PDF are written, with the space in "Day 3" turned into an underscore, but the
    // PDF alone is revealed.
    EXPECT_EQ(platform.revealed.back(), std::vector<fs::path>{reports / "Sync_Report_Day_3.pdf"});

    // A regular file chosen as the folder makes the write fail, and the system's reason goes into
    // the status.
    TestSupport::writeFile(reports / "file", "x");
    platform.answerNextChooser({reports / "file"});
    viewModel.saveReport();
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));
    EXPECT_EQ(viewModel.reportStatus(),
              (StatusLine{"Could not write report: Not a directory: " +
                              QString::fromStdString((reports / "file").string()),
                          false}));
}

TEST_F(SyncViewModelTest, QuittingDuringAMuxStopsIt) {
    // An ffmpeg that never ends on its own, and a log of its starts.
    TestSupport::TemporaryFolder tools;
    const auto log = tools / "starts";
    // `exec` puts sleep in place of the shell, so stopping the started process stops the sleep as
    // well. The log line is written before that and tells the test that the process has begun.
    TestSupport::writeScript(tools / "ffmpeg",
                             "echo start >> '" + log.string() + "'\nexec sleep 60");
    scanResult.groups = {group("A.mov", 1.0), group("B.mov", 2.0)};
    auto parts = engine();
    parts.ffmpeg = [&] {
        return std::optional<fs::path>(tools / "ffmpeg");
    };
    // The real runner is needed here, as the fake returns at once and would leave nothing to stop.
    parts.run = DITKit::runProcess;
    SyncViewModel viewModel(AppContext{platform, tasks}, parts);
    scanned(viewModel, root / "Day 3");
    platform.answerNextChooser({root.path()});
    viewModel.chooseOutput();
    viewModel.mux();
    // A quit before the first start would prove nothing, so the test waits for the log to appear.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(log); }));

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(tasks.finishAll(10s));
    // The sleep lasts 60 s, so an end within 9 s means that the process was stopped and not waited
    // for. The second below the 10 s limit tells a stop from a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 9s);
    EXPECT_EQ(TestSupport::readFile(log), "start\n") << "no clip begins after the quit";
}

} // namespace
} // namespace brenlo_app
