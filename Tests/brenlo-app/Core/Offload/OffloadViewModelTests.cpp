/*
 * Drives OffloadViewModel as its page would, from choosing a card through the offload and its gate
 * to the report and the erase, and checks the state after each step. The fixture holds a temporary
 * folder, a platform whose choosers are answered in advance, and the background tasks that the
 * view models share. Outcomes reach a view model through the event loop, so a test starts a step,
 * waits with waitUntil and only then reads the outcome. To control timing or the erase, a test
 * replaces a function or the formatter of the Engine it passes in.
 */
#include "DITKit/HashList/MHLWriter.h"
#include "DITKit/Offload/OffloadError.h"
#include "FakeCardVolume.h"
#include "FakePlatformServices.h"
#include "QtPrinters.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Format.h"
#include "brenlo-app/Core/Offload/OffloadViewModel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <future>
#include <limits>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using DITKit::OffloadProgress;
using Phase = DITKit::OffloadProgress::Phase;
using Stage = OffloadViewModel::Stage;

// The gate's text both for a single drive and for two folders that lie on the same drive.
const QString gateLockedOneCopy =
    "Only 1 copy \u2014 need at least 2 verified copies before formatting.";

// A view model is a local of the test body, so it is gone before TearDown waits for the tasks. The
// folder is declared first and therefore destroyed last, after the platform and the tasks.
struct OffloadViewModelTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;

    // Work still running after 10 seconds fails the test; it could otherwise go on using files
    // below root while that folder is taken away.
    void TearDown() override { EXPECT_TRUE(tasks.finishAll(10s)); }

    // View models made in one test share the recorded choosers and the tasks, so a wait for
    // runningCount() to reach 0 covers the work of them all.
    AppContext context() { return AppContext{platform, tasks}; }

    /// A card of two clips below `folder`.
    fs::path makeCard(const fs::path& folder) {
        // The sizes add up to the 12000 bytes that the scan and the last progress record are
        // checked against. Another size or a third clip would break those checks and the texts
        // that count 2 files.
        TestSupport::writeFile(folder / "CLIPS/C0001.mov", TestSupport::patternBytes(5000, 1));
        TestSupport::writeFile(folder / "CLIPS/C0002.mov", TestSupport::patternBytes(7000, 2));
        return folder;
    }

    static bool waitUntil(const std::function<bool()>& condition) {
        // qWaitFor runs the event loop while it waits, which a plain sleep would not, so queued
        // results can arrive. It returns false after 20 seconds, and callers assert on that.
        return QTest::qWaitFor(condition, 20000);
    }

    void chooseCard(OffloadViewModel& viewModel, const fs::path& folder) {
        // The answer must be in place before chooseSource(), which asks for the folder during the
        // call.
        platform.answerNextChooser({folder});
        viewModel.chooseSource();
        // The choice itself moves the stage to scanning, so this wait is not met by the setup
        // stage from before it. A failed ASSERT leaves only this helper; the test that called it
        // goes on.
        ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::setup; }));
    }

    /// Picks each folder as the user would: one that exists.
    void addDrives(OffloadViewModel& viewModel, const std::vector<fs::path>& folders) {
        for (const auto& folder : folders) {
            // Does nothing for a folder that exists, so a list may name the same folder twice.
            fs::create_directories(folder);
            platform.answerNextChooser({folder});
            viewModel.addDestination();
        }
    }

    /// Chooses the card and the drives, starts and waits for the result page.
    void offload(OffloadViewModel& viewModel, const fs::path& card,
                 const std::vector<fs::path>& drives, const QString& reelName = {}) {
        chooseCard(viewModel, card);
        addDrives(viewModel, drives);
        // With no name given, the run uses the one filled in when the card was chosen, such as
        // "A001_" and more for a card folder A001.
        if (!reelName.isEmpty()) {
            viewModel.setReelName(reelName);
        }
        ASSERT_TRUE(viewModel.canStart());
        viewModel.start();
        // A failed or cancelled run ends in this stage too, so a caller still has to look at the
        // result, the gate or the error message.
        ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    }
};

TEST_F(OffloadViewModelTest, ChoosingACardNamesTheReelAndShowsOnlyTheLatestScan) {
    OffloadViewModel viewModel(context());
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    EXPECT_FALSE(viewModel.source());
    EXPECT_TRUE(viewModel.destinations().empty());
    EXPECT_TRUE(viewModel.reelName().isEmpty());
    EXPECT_EQ(viewModel.algorithm(), DITKit::HashAlgorithm::xxhash64);
    EXPECT_FALSE(viewModel.canStart());
    // No blocker does not mean that a run can start: here canStart() is false and there is no text
    // either.
    EXPECT_FALSE(viewModel.startBlocker()) << "the empty page says what to do first";
    EXPECT_FALSE(viewModel.formatPlan());

    platform.cancelNextChooser();
    viewModel.chooseSource();
    EXPECT_FALSE(viewModel.source());
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    ASSERT_EQ(platform.chooserRequests.size(), 1u);
    EXPECT_EQ(
        platform.chooserRequests[0],
        (ChooserRequest{ChooserRequest::Pick::folder, "Choose Camera Card / Source", "Select"}));

    const auto card = makeCard(root / "A001");
    platform.answerNextChooser({card});
    viewModel.chooseSource();
    EXPECT_EQ(viewModel.stage(), Stage::scanning);
    // The name comes from the folder alone, so it is there while the scan still runs.
    EXPECT_EQ(viewModel.reelName(), Format::defaultReel(card));
    EXPECT_TRUE(viewModel.reelName().startsWith("A001_"));
    EXPECT_FALSE(viewModel.scan());
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::setup; }));
    ASSERT_TRUE(viewModel.scan());
    EXPECT_EQ(viewModel.scan()->fileCount(), 2);
    EXPECT_EQ(viewModel.scan()->totalBytes(), 12000);

    const auto plan = viewModel.formatPlan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (DITKit::CardFormatter::FormatPlan{card, viewModel.reelName().toStdString(),
                                                        DITKit::CardFormatter::FileSystem::exFAT}));

    // Choosing again replaces a typed reel name; a card that cannot be
    // scanned shows no figures.
    viewModel.setReelName("typed");
    chooseCard(viewModel, root / "missing");
    EXPECT_EQ(viewModel.reelName(), Format::defaultReel(root / "missing"));
    EXPECT_FALSE(viewModel.scan());

    // A scan that ends after a later choice describes a card no longer shown.
    auto slowScanDone = std::make_shared<std::promise<void>>();
    OffloadViewModel::Engine engine;
    // A shared_future can be copied, unlike a std::future, so the lambda that captures it can be
    // copied too.
    engine.scan = [slow = root / "slow",
                   done = slowScanDone->get_future().share()](const fs::path& folder) {
        // Only this folder's scan is held back. The scan of the other card must run beside it: if
        // tasks ran one at a time, chooseCard() below would wait behind this one until its time is
        // up.
        if (folder == slow) {
            done.wait();
        }
        return OffloadViewModel::Engine::scanCard(folder);
    };
    OffloadViewModel racing(context(), engine);
    makeCard(root / "slow");
    platform.answerNextChooser({root / "slow"});
    racing.chooseSource();
    chooseCard(racing, card);
    slowScanDone->set_value();
    // The stage is already setup, so waiting for it would prove nothing. Once no task runs,
    // processEvents() delivers whatever the slow scan posted, and a result wrongly accepted would
    // show in the checks below.
    ASSERT_TRUE(waitUntil([&] { return tasks.runningCount() == 0; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(racing.scan());
    EXPECT_EQ(racing.scan()->root, card);
    EXPECT_EQ(racing.stage(), Stage::setup);
}

TEST_F(OffloadViewModelTest, DrivesAreKeptInOrderOnceEach) {
    OffloadViewModel viewModel(context());
    const auto card = makeCard(root / "A001");
    chooseCard(viewModel, card);
    // Drops the chooser of the card, so that entry 0 is the first one asked for a drive.
    platform.chooserRequests.clear();

    addDrives(viewModel, {root / "one", root / "two", root / "one", card});
    platform.cancelNextChooser();
    viewModel.addDestination();
    EXPECT_EQ(viewModel.destinations(), (std::vector<fs::path>{root / "one", root / "two", card}))
        << "a folder already listed is not added again; the card itself is accepted";
    EXPECT_EQ(platform.chooserRequests.at(0),
              (ChooserRequest{ChooserRequest::Pick::folder, "Add Backup Drive", "Select"}));

    // With three folders the valid positions are 0 to 2, so 3 is the first one beyond the end.
    viewModel.removeDestination(3);
    EXPECT_EQ(viewModel.destinations().size(), 3u) << "no folder beyond the list";
    viewModel.removeDestination(0);
    EXPECT_EQ(viewModel.destinations(), (std::vector<fs::path>{root / "two", card}));
}

TEST_F(OffloadViewModelTest, StartNeedsACardADriveAndAReelNameTheEngineTakes) {
    OffloadViewModel viewModel(context());
    const auto card = makeCard(root / "A001");
    platform.answerNextChooser({card});
    viewModel.chooseSource();
    addDrives(viewModel, {root / "one"});
    // Nothing has waited since the card was chosen, so the end of the scan has not been delivered
    // yet, however quickly it was done.
    EXPECT_FALSE(viewModel.canStart()) << "not while the card is scanned";
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::setup; }));

    // Builds the engine's error without throwing it, so the page has to show the engine's own
    // words for the same name.
    const auto refusal = [](const std::string& name) {
        return QString::fromStdString(DITKit::OffloadError::invalidReelName(name).what());
    };
    struct Row {
        QString reelName;
        bool canStart;
        std::optional<QString> blocker;
    };
    // A slash between two parts is accepted, and so is a lone blank. A leading, trailing or
    // doubled slash leaves an empty part and is refused, as are "." and a ".." between slashes.
    // The empty name has a text of the view model's own.
    const Row rows[]{
        {"A001", true, std::nullopt},
        {" ", true, std::nullopt},
        {"Day 1/A001", true, std::nullopt},
        {"", false, "Enter a reel name to start."},
        {"/A001", false, refusal("/A001")},
        {".", false, refusal(".")},
        {"A001/../B", false, refusal("A001/../B")},
        {"A001//B", false, refusal("A001//B")},
        {"A001/", false, refusal("A001/")},
    };
    for (const auto& row : rows) {
        viewModel.setReelName(row.reelName);
        EXPECT_EQ(viewModel.canStart(), row.canStart) << row.reelName.toStdString();
        EXPECT_EQ(viewModel.startBlocker(), row.blocker) << row.reelName.toStdString();
    }
    // The rows compare two texts from the same source; this one pins how that text begins.
    EXPECT_TRUE(refusal(".").startsWith("Invalid reel name"));

    // The name is still "A001/" from the last row, which the engine refuses.
    viewModel.start();
    EXPECT_EQ(viewModel.stage(), Stage::setup) << "start does nothing while it cannot start";
    viewModel.setReelName("A001");
    // Card and name are in order now, so the lack of a drive alone must block the start.
    viewModel.removeDestination(0);
    EXPECT_FALSE(viewModel.canStart());
}

TEST_F(OffloadViewModelTest, OffloadsToOneDriveReportingEveryRecordAndLocksTheErase) {
    const auto card = makeCard(root / "A001");
    OffloadViewModel::Engine engine;
    engine.formatter = DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), card));
    OffloadViewModel viewModel(context(), engine);
    std::vector<OffloadProgress> records;
    QObject::connect(&viewModel, &OffloadViewModel::changed, [&] {
        // changed() also fires when the progress is as before, so a record is kept only if it
        // differs from the last one. The test for empty comes first because back() on an empty
        // vector is undefined.
        if (viewModel.progress() && (records.empty() || records.back() != *viewModel.progress())) {
            records.push_back(*viewModel.progress());
        }
    });
    viewModel.setAlgorithm(DITKit::HashAlgorithm::md5);
    offload(viewModel, card, {root / "Shuttle A"}, "A001_2025-05-01");

    std::vector<Phase> phases;
    for (const auto& record : records) {
        phases.push_back(record.phase);
    }
    // One scan, then a copy and a verify for each of the two clips, then the report and the end: 1
    // + 2 * 2 + 2 = 7 records.
    EXPECT_EQ(phases,
              (std::vector{Phase::scanning, Phase::copying, Phase::verifying, Phase::copying,
                           Phase::verifying, Phase::writingReport, Phase::done}));
    EXPECT_EQ(records.back().bytesCompleted, 12000);

    EXPECT_FALSE(viewModel.errorMessage());
    ASSERT_TRUE(viewModel.result());
    EXPECT_TRUE(viewModel.result()->allVerified());
    EXPECT_EQ(viewModel.result()->files.size(), 2u);
    EXPECT_EQ(viewModel.result()->request.algorithm, DITKit::HashAlgorithm::md5);
    EXPECT_TRUE(fs::exists(root / "Shuttle A/A001_2025-05-01/CLIPS/C0002.mov"));
    EXPECT_TRUE(fs::exists(root / "Shuttle A/A001_2025-05-01" /
                           DITKit::MHLWriter::fileName("A001_2025-05-01")));
    // Every file is verified and the gate still stays shut, because one drive gives one copy and
    // it asks for two.
    ASSERT_TRUE(viewModel.gate());
    EXPECT_FALSE(viewModel.gate()->eligible);
    EXPECT_EQ(QString::fromStdString(viewModel.gate()->reason), gateLockedOneCopy);

    // Nothing to erase behind a locked gate.
    viewModel.formatCard();
    // An erase that does begin sets this within formatCard(), so false here, with no wait, shows
    // that none was started.
    EXPECT_FALSE(viewModel.isFormatting());
    EXPECT_FALSE(viewModel.formatStatus());
}

TEST_F(OffloadViewModelTest, OnlyIndependentDrivesMakeTheCardErasable) {
    struct Row {
        std::vector<fs::path> drives;
        bool eligible;
        QString reason;
        int verifiedCopies;
    };
    // Two folders directly below root count as two drives, while the two below RAID share one. The
    // second row therefore has both sets of files verified but only 1 copy that counts.
    const Row rows[]{
        {{root / "Shuttle A", root / "Shuttle B"}, true, "All 2 files verified on 2 drives.", 2},
        {{root / "RAID/one", root / "RAID/two"}, false, gateLockedOneCopy, 1},
    };
    int index = 0;
    for (const auto& row : rows) {
        // Gives each row a card of its own: A001, then A002.
        const auto card = makeCard(root / ("A00" + std::to_string(++index)));
        OffloadViewModel::Engine engine;
        engine.formatter = DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), card));
        OffloadViewModel viewModel(context(), engine);
        offload(viewModel, card, row.drives);
        // A run that failed has no gate; the engine's text then says why.
        ASSERT_TRUE(viewModel.gate()) << viewModel.errorMessage().value_or("").toStdString();
        EXPECT_EQ(viewModel.gate()->eligible, row.eligible);
        EXPECT_EQ(QString::fromStdString(viewModel.gate()->reason), row.reason);
        EXPECT_EQ(viewModel.gate()->verifiedCopies, row.verifiedCopies);
    }
}

TEST_F(OffloadViewModelTest, CancelEndsTheRunWithTheEngineText) {
    OffloadViewModel viewModel(context());
    const auto card = root / "A001";
    // resize_file needs a file that exists, so one byte is written first. 256 << 20 makes it
    // 268435456 bytes long, zeros after that byte.
    TestSupport::writeFile(card / "CLIPS/C0001.mov", "x");
    // Large enough that the copy is far from done when the cancel comes.
    fs::resize_file(card / "CLIPS/C0001.mov", 256 << 20);
    chooseCard(viewModel, card);
    addDrives(viewModel, {root / "Shuttle A"});
    viewModel.start();
    EXPECT_EQ(viewModel.stage(), Stage::running);
    // Only asks the run to stop. The stage changes once the engine has noticed and its last event
    // has arrived.
    viewModel.cancel();
    EXPECT_EQ(viewModel.stage(), Stage::running) << "the run ends through its own events";
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    EXPECT_EQ(viewModel.errorMessage(), "Offload cancelled.");
    // With neither result nor gate, a partial copy can never open the way to an erase.
    EXPECT_FALSE(viewModel.result());
    EXPECT_FALSE(viewModel.gate());
}

TEST_F(OffloadViewModelTest, AFailedRunShowsTheEngineTextAndNoResult) {
    struct Row {
        const char* what;
        // Runs after the card was scanned and the drive chosen but before start(), so the failure
        // has to be found by the run and not by the choice.
        std::function<void(const fs::path& card, const fs::path& drive)> spoil;
        // A function and not a text, since the paths named in the message are made inside the
        // loop.
        std::function<std::string(const fs::path& card, const fs::path& drive)> message;
    };
    const Row rows[]{
        {"the card is gone", [](const fs::path& card, const fs::path&) { fs::remove_all(card); },
         [](const fs::path& card, const fs::path&) {
             return std::string(DITKit::OffloadError::sourceNotFound(card).what());
         }},
        {"the drive is a file",
         [](const fs::path&, const fs::path& drive) {
             // addDrives() made this folder and left it empty, so remove() can take it away and a
             // file can have its path.
             fs::remove(drive);
             TestSupport::writeFile(drive, "file");
         },
         [](const fs::path&, const fs::path& drive) {
             return std::string(DITKit::OffloadError::destinationNotWritable(drive).what());
         }},
        {"the drive is a folder on the card",
         [](const fs::path& card, const fs::path& drive) {
             // The path itself still lies outside the card; only following the link shows that the
             // copies would land on it.
             fs::remove(drive);
             fs::create_directory_symlink(card, drive);
         },
         [](const fs::path&, const fs::path& drive) {
             return std::string(DITKit::OffloadError::destinationOnCard(drive).what());
         }},
        {"the reel is already on the drive",
         [](const fs::path&, const fs::path& drive) {
             // The hash list under its expected name in the reel's folder is enough to count as an
             // earlier offload; no clip has to be there.
             TestSupport::writeFile(drive / "A001" / DITKit::MHLWriter::fileName("A001"),
                                    "<hashlist/>");
         },
         [](const fs::path&, const fs::path& drive) {
             return std::string(DITKit::OffloadError::reelAlreadyOffloaded(drive, "A001").what());
         }},
    };
    int index = 0;
    for (const auto& row : rows) {
        // Some rows delete the card or replace the drive, so each row works below a folder of its
        // own.
        const auto folder = root / std::to_string(++index);
        const auto card = makeCard(folder / "A001");
        const auto drive = folder / "Shuttle A";
        OffloadViewModel viewModel(context());
        chooseCard(viewModel, card);
        addDrives(viewModel, {drive});
        // The last row puts its hash list below "A001", so the run must use exactly this name and
        // not the longer default.
        viewModel.setReelName("A001");
        row.spoil(card, drive);
        viewModel.start();
        ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; })) << row.what;
        EXPECT_EQ(viewModel.errorMessage(), QString::fromStdString(row.message(card, drive)))
            << row.what;
        EXPECT_FALSE(viewModel.result()) << row.what;
        EXPECT_FALSE(viewModel.gate()) << row.what;
    }
}

TEST_F(OffloadViewModelTest, SavesTheReportRevealsThePdfAndKeepsTheChoicesForTheNextRun) {
    OffloadViewModel viewModel(context());
    const auto card = makeCard(root / "A001");
    offload(viewModel, card, {root / "Shuttle A"}, "A001_2025-05-01");
    // Entries count from the report choosers on: 0 is cancelled, 1 is Reports, 2 lies below a file
    // and 3 is Later. The size of 4 at the end then shows that saving without a result asked
    // nothing.
    platform.chooserRequests.clear();

    platform.cancelNextChooser();
    viewModel.saveReport();
    EXPECT_FALSE(viewModel.reportStatus());

    platform.answerNextChooser({root / "Reports"});
    viewModel.saveReport();
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));
    EXPECT_EQ(viewModel.reportStatus(), (StatusLine{"Saved 2 file(s) to Reports.", true}));
    EXPECT_EQ(platform.chooserRequests.at(1),
              (ChooserRequest{ChooserRequest::Pick::folder, "Save Offload Report to…", "Select"}));
    // One call with one path: only the PDF is revealed, though the CSV lies beside it under the
    // same stem.
    ASSERT_EQ(platform.revealed.size(), 1u);
    ASSERT_EQ(platform.revealed[0].size(), 1u);
    const auto pdf = platform.revealed[0][0];
    EXPECT_EQ(pdf.parent_path(), root / "Reports");
    EXPECT_EQ(pdf.extension(), ".pdf");
    EXPECT_TRUE(fs::is_regular_file(pdf));
    // replace_extension() changes the path it is called on, so it works on a temporary copy.
    EXPECT_TRUE(fs::is_regular_file(fs::path(pdf).replace_extension(".csv")));

    // A folder below a file cannot be made.
    TestSupport::writeFile(root / "not a folder", "file");
    platform.answerNextChooser({root / "not a folder/Reports"});
    viewModel.saveReport();
    EXPECT_FALSE(viewModel.reportStatus()) << "cleared while the report is written";
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));
    EXPECT_EQ(viewModel.reportStatus(),
              (StatusLine{"Could not write report: Not a directory: " +
                              QString::fromStdString((root / "not a folder/Reports").string()),
                          false}))
        << "with the reason, as a failure";
    // Still the one from the first save: a failed report reveals nothing.
    EXPECT_EQ(platform.revealed.size(), 1u);

    // A report that ends after "New Offload" is revealed, but its status
    // line does not reach the next run.
    platform.answerNextChooser({root / "Later"});
    viewModel.saveReport();
    viewModel.reset();
    // The status never comes here, so the wait is for the reveal. The events are then run once
    // more, so that a status line wrongly passed on would have arrived before the check.
    ASSERT_TRUE(waitUntil([&] { return platform.revealed.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewModel.reportStatus());

    EXPECT_EQ(viewModel.stage(), Stage::setup);
    EXPECT_EQ(viewModel.source(), card);
    EXPECT_EQ(viewModel.destinations(), std::vector<fs::path>{root / "Shuttle A"});
    EXPECT_EQ(viewModel.reelName(), "A001_2025-05-01");
    EXPECT_FALSE(viewModel.result());
    EXPECT_FALSE(viewModel.gate());
    EXPECT_FALSE(viewModel.formatStatus());
    viewModel.saveReport();
    EXPECT_EQ(platform.chooserRequests.size(), 4u) << "no report without a result";
}

TEST_F(OffloadViewModelTest, ErasesTheCardThroughTheDiskToolsAndMarksTheOutcome) {
    struct Row {
        std::optional<std::pair<int, std::string>> formatOutcome;
        std::function<QString(const FakeCardVolume&)> status;
    };
    // Without an outcome the fake tool is left as it is and the erase succeeds; the second row
    // makes it exit with 1 and a text. "A001_2025-05-01" has 15 characters, of which the label
    // keeps the first 11, "A001_2025-0".
    const Row rows[]{
        {std::nullopt,
         [](const FakeCardVolume&) {
             return QString("✓ Card formatted as “A001_2025-0”.\nLabel “A001_2025-0” used: "
                            "“A001_2025-05-01” does not fit, as an exFAT label holds at most 11 "
                            "characters, none of \" * / : < > ? \\ |.\nexFAT format complete!");
         }},
        {std::pair{1, std::string("exFAT format fail!")},
         [](const FakeCardVolume&) {
             return QString("✗ mkfs.exfat failed (1): exFAT format fail!");
         }},
    };
    int index = 0;
    for (const auto& row : rows) {
        fs::create_directories(root / std::to_string(++index));
        // canonical() throws for a path that does not exist, so the line before makes the folder.
        // That line also raises the index that this one reads.
        const auto folder = fs::canonical(root / std::to_string(index));
        FakeCardVolume volume(folder);
        if (!volume.ready()) {
            // Leaves the whole test and not just this row.
            GTEST_SKIP() << "block device nodes cannot be made here (not root)";
        }
        if (row.formatOutcome) {
            volume.setFormatOutcome(row.formatOutcome->first, row.formatOutcome->second);
        }
        makeCard(volume.card());
        OffloadViewModel::Engine engine;
        engine.formatter = volume.formatter();
        OffloadViewModel viewModel(context(), engine);
        offload(viewModel, volume.card(), {folder / "Shuttle A", folder / "Shuttle B"},
                "A001_2025-05-01");
        ASSERT_TRUE(viewModel.gate() && viewModel.gate()->eligible)
            << viewModel.errorMessage().value_or("").toStdString();

        viewModel.formatCard();
        // Both are read before any wait: the erase counts as running from the call on, and its
        // status appears only with its end.
        EXPECT_TRUE(viewModel.isFormatting());
        EXPECT_FALSE(viewModel.formatStatus());
        ASSERT_TRUE(waitUntil([&] { return !viewModel.isFormatting(); }));
        // The flag is true for the row without an outcome, where the erase succeeds, and false for
        // the row whose tool fails.
        EXPECT_EQ(viewModel.formatStatus(), (StatusLine{row.status(volume), !row.formatOutcome}));
    }
}

TEST_F(OffloadViewModelTest, ACardRecordedOnAfterItsOffloadIsNotErased) {
    FakeCardVolume volume(root.path());
    if (!volume.ready()) {
        GTEST_SKIP() << "block device nodes cannot be made here (not root)";
    }
    makeCard(volume.card());
    OffloadViewModel::Engine engine;
    engine.formatter = volume.formatter();
    OffloadViewModel viewModel(context(), engine);
    offload(viewModel, volume.card(), {root / "Shuttle A", root / "Shuttle B"});
    ASSERT_TRUE(viewModel.gate() && viewModel.gate()->eligible)
        << viewModel.errorMessage().value_or("").toStdString();

    // The card went back into the camera while the result page stayed open.
    TestSupport::writeFile(volume.card() / "CLIPS/C0003.mov", TestSupport::patternBytes(900, 3));
    // The gate was opened by the offload and is still eligible, so the refusal has to come from a
    // new look at the card. C0003.mov is the "1 new or changed file(s)" in the text.
    viewModel.formatCard();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isFormatting(); }));
    EXPECT_EQ(viewModel.formatStatus(),
              (StatusLine{"✗ The card changed since the offload: 1 new or changed file(s) — "
                          "offload it again before formatting.",
                          false}));
    EXPECT_EQ(volume.calls(), std::vector<std::string>{}) << "no disk tool ran";
    EXPECT_TRUE(fs::exists(volume.card() / "CLIPS/C0003.mov"));
}

TEST_F(OffloadViewModelTest, NoNewOffloadWhileAnEraseRunsAndItsStatusStaysWithItsRun) {
    const auto card = makeCard(root / "A001");
    OffloadViewModel::Engine engine;
    // No mounted card here: the erase is refused, with its reason.
    engine.formatter = DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), card));
    OffloadViewModel viewModel(context(), engine);
    offload(viewModel, card, {root / "Shuttle A", root / "Shuttle B"});
    ASSERT_TRUE(viewModel.gate() && viewModel.gate()->eligible);

    viewModel.formatCard();
    ASSERT_TRUE(viewModel.isFormatting());
    // The page may leave the result while the erase runs. Only starting is held back, which the
    // blocker text and the start() without effect show.
    viewModel.reset();
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    EXPECT_FALSE(viewModel.canStart());
    EXPECT_EQ(viewModel.startBlocker(),
              "The card erase is still running — a new offload can start once it ends.");
    viewModel.start();
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isFormatting(); }));
    EXPECT_FALSE(viewModel.formatStatus()) << "the erase belonged to the run before";
    // Nothing was chosen again: reset() kept card, drives and name, and the end of the erase alone
    // lifts the block.
    EXPECT_TRUE(viewModel.canStart());

    // The first run left its reel on both drives, and the engine refuses a reel that is already
    // there, so the second run needs another name.
    viewModel.setReelName("A001_second");
    viewModel.start();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    ASSERT_TRUE(viewModel.gate() && viewModel.gate()->eligible)
        << viewModel.errorMessage().value_or("").toStdString();
    viewModel.formatCard();
    ASSERT_TRUE(waitUntil([&] { return viewModel.formatStatus().has_value(); }));
    // The same refusal that was dropped above. It shows now because no reset() came between, so
    // the silence before was due to the reset and not to an erase without an outcome.
    EXPECT_EQ(*viewModel.formatStatus(),
              (StatusLine{"✗ Refusing to format: " + QString::fromStdString(card.string()) +
                              " is not the mount point of a volume.",
                          false}));
}

TEST_F(OffloadViewModelTest, KeepsItsScreenWhileWorkRunsOrAResultIsShownAndAsksBeforeQuitting) {
    const auto card = makeCard(root / "A001");
    // Holds the offload in its running stage until the checks are done. If an ASSERT leaves the
    // test early, destroying the promise makes the future ready, so the waiting task ends and
    // TearDown is not held up.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    OffloadViewModel::Engine engine;
    engine.formatter = DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), card));
    // The view model's own cancel function is ignored and the engine gets one that answers false,
    // so this run can end only by completing.
    engine.offload = [released](const DITKit::OffloadRequest& request, std::function<bool()>,
                                const DITKit::OffloadEngine::ProgressCallback& progress) {
        released.wait();
        return OffloadViewModel::Engine::runOffload(
            request, [] { return false; }, progress);
    };
    OffloadViewModel viewModel(context(), engine);
    // The two answers are independent. A scan or a result on show keeps the screen but lets the
    // user quit unasked; a running offload or erase does both. No question means quitting at once.
    const auto expect = [&](const char* state, bool holdsWork, std::optional<QString> question) {
        EXPECT_EQ(viewModel.holdsWork(), holdsWork) << state;
        EXPECT_EQ(viewModel.quitQuestion(), question) << state;
    };
    expect("a new one", false, std::nullopt);

    platform.answerNextChooser({card});
    viewModel.chooseSource();
    expect("scanning", true, std::nullopt);
    // Idle once the scan's last event is in.
    ASSERT_TRUE(waitUntil([&] { return !viewModel.holdsWork(); }));
    expect("a card chosen", false, std::nullopt);

    addDrives(viewModel, {root / "Shuttle A", root / "Shuttle B"});
    viewModel.start();
    expect("running", true, QString("An offload is running. Stop it and quit?"));
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    ASSERT_TRUE(viewModel.gate() && viewModel.gate()->eligible);
    expect("its result shown", true, std::nullopt);

    viewModel.formatCard();
    ASSERT_TRUE(viewModel.isFormatting());
    // Unlike an offload, an erase is not offered to be stopped: the question is about quitting
    // after it has ended.
    expect("erasing", true, QString("The card is being erased. Quit once the erase has ended?"));
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isFormatting(); }));
    viewModel.reset();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.holdsWork(); }));
    expect("new offload", false, std::nullopt);
}

TEST_F(OffloadViewModelTest, TheEraseLayerIsAskedBeforeTheEraseIsOffered) {
    // A plain folder: the gate lets it be erased, the erase layer does not.
    const auto folder = makeCard(root / "A001");
    OffloadViewModel::Engine plain;
    plain.formatter = DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), folder));
    OffloadViewModel viewModel(context(), plain);
    offload(viewModel, folder, {root / "Shuttle A", root / "Shuttle B"});
    ASSERT_TRUE(viewModel.gate() && viewModel.gate()->eligible);
    // The test does not call checkErase() here: the end of an offload whose gate is open starts
    // the check by itself, and the answer comes later.
    ASSERT_TRUE(waitUntil([&] { return viewModel.eraseCheck().has_value(); }));
    EXPECT_EQ(viewModel.eraseCheck()->refusal,
              "Refusing to format: " + QString::fromStdString(folder.string()) +
                  " is not the mount point of a volume.");
    EXPECT_EQ(viewModel.eraseCheck()->command, "");

    fs::create_directories(root / "mounted");
    FakeCardVolume volume(root / "mounted");
    if (!volume.ready()) {
        // Where no device node can be made, the plain folder above is all that this test covers.
        GTEST_SKIP() << "block device nodes cannot be made here (not root)";
    }
    makeCard(volume.card());
    OffloadViewModel::Engine engine;
    engine.formatter = volume.formatter();
    OffloadViewModel mounted(context(), engine);
    offload(mounted, volume.card(), {root / "mounted/Shuttle A", root / "mounted/Shuttle B"},
            "A001_2025-05-01");
    ASSERT_TRUE(mounted.gate() && mounted.gate()->eligible);
    ASSERT_TRUE(waitUntil([&] { return mounted.eraseCheck().has_value(); }));
    EXPECT_EQ(mounted.eraseCheck()->refusal, std::nullopt);
    // The command already carries the label cut to 11 characters, so the user sees the name the
    // card would really get.
    EXPECT_EQ(mounted.eraseCheck()->command, "mkfs.exfat -L 'A001_2025-0' '" +
                                                 QString::fromStdString(volume.device().string()) +
                                                 "'");

    // Asked again once the card has changed, it refuses; nothing ran either time.
    TestSupport::writeFile(volume.card() / "CLIPS/C0003.mov", "recorded since");
    // The first answer is dropped at once, so an outdated command is not on show while the card is
    // looked at again.
    mounted.checkErase();
    EXPECT_FALSE(mounted.eraseCheck()) << "no answer while it asks";
    ASSERT_TRUE(waitUntil([&] { return mounted.eraseCheck().has_value(); }));
    EXPECT_EQ(mounted.eraseCheck()->refusal,
              "The card changed since the offload: 1 new or changed file(s) — offload it again "
              "before formatting.");
    EXPECT_EQ(volume.calls(), std::vector<std::string>{});
}

TEST(OffloadViewModelPercent, IsTruncatedFromWholeByteCounts) {
    // The largest count there is: multiplying it by 100 would overflow, and as a double both it
    // and the count one below round to the same value, which would give 100 and not 99.
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    struct Row {
        std::int64_t done, total;
        int percent;
    };
    // 29 of 100 catches floating point, where 0.29 * 100 comes out just below 29 and truncates to
    // 28. 999 of 1000 is 99.9 and must stay 99, so 100 appears only when all bytes are done. A
    // total of 0 gives 0 and no division, even with 5 bytes done.
    const Row rows[]{
        {29, 100, 29}, {999, 1000, 99}, {1000, 1000, 100}, {1, 3, 33},
        {0, 0, 0},     {5, 0, 0},       {0, 7, 0},         {most - 1, most, 99},
    };
    for (const auto& row : rows) {
        OffloadProgress progress{Phase::copying, std::nullopt, 0, 1, row.done, row.total};
        EXPECT_EQ(OffloadViewModel::percentComplete(progress), row.percent)
            << row.done << " of " << row.total;
    }
}

} // namespace
} // namespace brenlo_app
