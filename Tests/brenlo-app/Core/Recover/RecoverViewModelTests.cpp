/*
 * Tests the recovery view model: scanning a card and repairing its clips, and scanning a raw image
 * and carving what it holds. Most tests pass an Engine of lambdas that return made-up results,
 * hold at a Gate or record their calls; the last one uses the real engine on generated media. The
 * view model starts work on background tasks and its results arrive through the event loop, so a
 * test starts a run, calls waitUntil for the stage it should reach and then reads the state. A
 * card, image or output folder comes from a queued chooser answer, and the runs need these choices
 * first.
 */
#include "DITKit/CardFormat/Drives.h"
#include "DITKit/Recovery/ClipDoctor.h"
#include "DITKit/Support/Scratch.h"
#include "FakePlatformServices.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Recover/RecoverTexts.h"
#include "brenlo-app/Core/Recover/RecoverViewModel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using DITKit::ClipDiagnosis;
using DITKit::ClipReport;
using DITKit::RecoveryScan;
using DITKit::RepairOutcome;
using Stage = RecoverViewModel::Stage;
using CarveStage = RecoverViewModel::CarveStage;
using Finding = RecoverViewModel::Finding;

// Polls the condition while running the event loop, which a plain sleep would not do; results sent
// to the view model's thread could then not arrive. It returns false after 20 seconds, so a stuck
// run fails the test instead of hanging it.
bool waitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 20000);
}

/// A gate a fake engine call waits at until the test opens it.
struct Gate {
    // Declared before the future, which is made from it. The shared future lets several calls wait
    // at one gate, and once open the gate stays open for later ones. open may be called once:
    // setting the promise a second time throws.
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
    void open() { promise.set_value(); }
    void wait() const { future.wait(); }
};

// Holds what the view models work with. They are locals of the test bodies and are destroyed
// before these members.
struct RecoverViewModelTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;

    // Runs after the test body's locals are gone. A test whose engine captures locals by reference
    // must therefore open its gates and wait for its runs itself; this only confirms that no task
    // is left.
    void TearDown() override { EXPECT_TRUE(tasks.finishAll(10s)); }

    AppContext context() { return AppContext{platform, tasks}; }

    // Stands for the user's click on one of the chooser buttons; the button is given as a pointer
    // to a member function.
    void choose(void (RecoverViewModel::*chooser)(), RecoverViewModel& viewModel,
                const fs::path& item) {
        // Queued before the call, because the fake answers the chooser with what is already
        // waiting.
        platform.answerNextChooser({item});
        (viewModel.*chooser)();
    }
};

ClipReport report(const std::string& path, std::int64_t size, ClipDiagnosis diagnosis) {
    return ClipReport{path, size, std::move(diagnosis)};
}

// Makes clips named C0.mov, C1.mov and so on, in that order; the repair tests identify them by
// these names. The paths need not exist, since a fake engine does not open them.
RecoveryScan damagedScan(int clips) {
    RecoveryScan scan;
    for (int index = 0; index < clips; ++index) {
        scan.reports.push_back(report("/card/C" + std::to_string(index) + ".mov", 100,
                                      ClipDiagnosis::truncated(200, 100)));
    }
    return scan;
}

TEST(RecoverReference, TheLargestHealthyMovieClipIsPicked) {
    const auto healthy = ClipDiagnosis::healthy();
    struct Case {
        const char* name;
        RecoveryScan scan;
        std::optional<fs::path> expected;
    };
    // Size counts only among healthy movies. In the third case the 99-byte MXF is healthy but no
    // movie, and the 500-byte MOV lacks its index, so nothing is picked although both are larger
    // than the WAV.
    const std::vector<Case> cases{
        {"capitals in the extension",
         {{report("/c/A.MOV", 10, healthy), report("/c/B.mov", 5, healthy)}},
         fs::path("/c/A.MOV")},
        {"equal sizes: the first in path order",
         {{report("/c/A.mp4", 10, healthy), report("/c/B.m4v", 10, healthy)}},
         fs::path("/c/A.mp4")},
        {"only WAV and MXF are healthy",
         {{report("/c/A.wav", 10, healthy), report("/c/B.mxf", 99, healthy),
           report("/c/C.mov", 500, ClipDiagnosis::missingIndex(400))}},
         std::nullopt},
        {"an unreadable movie is no reference",
         {{report("/c/A.mov", 10, ClipDiagnosis::unreadable("empty file"))}},
         std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(RecoverViewModel::automaticReference(each.scan), each.expected) << each.name;
    }
}

TEST(RecoverTexts, CountsAndTheImagingSteps) {
    EXPECT_EQ(RecoverText::repairButton(1), "Repair 1 Clip");
    EXPECT_EQ(RecoverText::repairButton(2), "Repair 2 Clips");
    EXPECT_EQ(RecoverText::carveButton(1), "Carve 1 Item");
    EXPECT_EQ(RecoverText::carveButton(3), "Carve 3 Items");
    EXPECT_EQ(RecoverText::repairing(2, 5), "Repairing 2/5…");
    EXPECT_EQ(RecoverText::carving(1, 3), "Carving 1/3…");
    // Three damaged, one healthy and one unreadable clip make 5 media files. The unreadable one
    // counts in the total but has no figure of its own, so 3 and 1 do not add up to 5.
    RecoveryScan scan = damagedScan(3);
    scan.reports.push_back(report("/c/ok.mov", 1, ClipDiagnosis::healthy()));
    scan.reports.push_back(report("/c/bad.mov", 1, ClipDiagnosis::unreadable("empty file")));
    EXPECT_EQ(RecoverText::diagnosisSummary(scan), "5 media files · 3 damaged · 1 healthy");
    EXPECT_EQ(RecoverText::imagingSteps().toStdString(),
              "1.  lsblk   \u2190 find the card's device BY SIZE (e.g. sdb)\n"
              "2.  If the desktop offers to format or repair it: CANCEL.\n"
              "3.  sudo ddrescue -d -r3 /dev/sdb ~/card.img ~/card.map\n"
              "4.  Pick ~/card.img below. If the card never appears in lsblk at all,\n"
              "    the controller is dead \u2014 that's professional (chip-off) recovery.");
}

TEST(RecoverTexts, LinesOfClipsAndOutcomes) {
    using Tone = ReportTone;
    const struct {
        ClipDiagnosis diagnosis;
        Tone tone;
        const char* label;
    } reports[] = {
        {ClipDiagnosis::missingIndex(9), Tone::damaged, "Missing index (header never closed)"},
        {ClipDiagnosis::truncated(9, 4), Tone::damaged, "Truncated"},
        {ClipDiagnosis::staleWAVSizes(0, 4), Tone::damaged, "WAV sizes stale"},
        {ClipDiagnosis::healthy(), Tone::healthy, "Healthy"},
        {ClipDiagnosis::unreadable("mdat empty"), Tone::unreadable, "Unreadable — mdat empty"},
    };
    for (const auto& each : reports) {
        // The line shows the last part of the path, spaces kept. The byte counts given to a
        // diagnosis do not appear; an unreadable clip adds its reason.
        EXPECT_EQ(RecoverText::reportLine(report("/card/A 1.mov", 9, each.diagnosis)),
                  (ReportLine{each.tone, "A 1.mov", each.label}));
    }
    // The name comes from the source, since a failed repair has no output path to take it from.
    EXPECT_EQ(RecoverText::outcomeLine(
                  RepairOutcome{"/card/T.wav", std::nullopt, false, "repair", "Not a RIFF/WAVE."}),
              (OutcomeLine{false, "T.wav", "[repair]", "Not a RIFF/WAVE."}));
    // An empty list counts as success; a single failure among the outcomes is enough for false.
    EXPECT_TRUE(RecoverText::allSucceeded({}));
    EXPECT_FALSE(
        RecoverText::allSucceeded({RepairOutcome{"/a.mov", fs::path("/o/a.mov"), true, "remux", ""},
                                   RepairOutcome{"/b.mov", std::nullopt, false, "repair", ""}}));
    EXPECT_EQ(RecoverText::referenceField(fs::path("/card/A002.mov")), "A002.mov");
    EXPECT_EQ(RecoverText::referenceField(std::nullopt),
              "None — auto-picks the largest healthy clip");
}

TEST_F(RecoverViewModelTest, ALaterScanReplacesTheUsersReference) {
    RecoveryScan scan{{report((root / "A.mov").string(), 10, ClipDiagnosis::healthy())}};
    RecoverViewModel::Engine engine;
    // Captures the scan by reference, so the new value assigned further down is what the second
    // run returns. That assignment is made while no scan is running.
    engine.scan = [&](const fs::path&) {
        return scan;
    };
    RecoverViewModel viewModel(context(), engine);
    choose(&RecoverViewModel::chooseCard, viewModel, root / "card");
    choose(&RecoverViewModel::chooseReference, viewModel, root / "mine.mov");
    EXPECT_EQ(viewModel.reference(), root / "mine.mov");
    viewModel.runScan();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    // The automatic pick takes the place of mine.mov, although the user chose that by hand before
    // the scan.
    EXPECT_EQ(viewModel.reference(), root / "A.mov");

    scan = RecoveryScan{{report("/c/X.mov", 10, ClipDiagnosis::missingIndex(5))}};
    viewModel.runScan();
    // Counts on runScan having left the results stage before it returned; otherwise this wait
    // would pass on the first scan's stage.
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    EXPECT_EQ(viewModel.reference(), std::nullopt) << "no healthy movie: the pick is cleared";
    // The one clip lacks its index and there is now no reference to rebuild it from.
    EXPECT_TRUE(viewModel.needsReference());
    EXPECT_EQ(platform.chooserRequests.at(0).message, "Choose the card or folder to scan");
    EXPECT_EQ(platform.chooserRequests.at(1).message,
              "Pick a HEALTHY clip from the same camera/settings");
}

TEST_F(RecoverViewModelTest, RepairsRunOneAfterAnotherAndCountFailures) {
    // Atomic because the fake repair changes them on a background thread while the test reads them
    // here.
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::string> order;
    std::mutex orderLock;
    RecoverViewModel::Engine engine;
    engine.scan = [](const fs::path&) {
        return damagedScan(3);
    };
    engine.repair = [&](const ClipReport& clip, const std::optional<fs::path>& reference,
                        const fs::path& output) {
        // fetch_add returns the value before the addition, so anything above 0 means that another
        // repair is still inside.
        if (running.fetch_add(1) > 0) {
            overlapped = true;
        }
        // Stretches each repair, so that two running side by side would almost surely meet in the
        // counter.
        std::this_thread::sleep_for(20ms);
        {
            // Keeps the list intact even if repairs do overlap, so that the test fails on its
            // expectation and not on a data race.
            std::lock_guard guard(orderLock);
            order.push_back(clip.name());
        }
        running.fetch_sub(1);
        // The middle clip fails, which shows that the run goes on to C2 afterwards.
        const bool fails = clip.name() == "C1.mov";
        return RepairOutcome{clip.url, fails ? std::nullopt : std::optional(output / clip.name()),
                             !fails, fails ? "repair" : "remux",
                             reference ? "with reference" : "alone"};
    };
    RecoverViewModel viewModel(context(), engine);
    choose(&RecoverViewModel::chooseCard, viewModel, root / "card");
    viewModel.runScan();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    EXPECT_FALSE(viewModel.canRepair()) << "no output folder yet";
    choose(&RecoverViewModel::chooseOutput, viewModel, root / "out");
    ASSERT_TRUE(viewModel.canRepair());

    viewModel.runRepair();
    // Read without waiting: the stage changes inside runRepair, and canRepair closes with it.
    EXPECT_EQ(viewModel.stage(), Stage::repairing);
    EXPECT_FALSE(viewModel.canRepair());
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(order, (std::vector<std::string>{"C0.mov", "C1.mov", "C2.mov"}));
    // Counts clips that were handled, the failed one included.
    EXPECT_EQ(viewModel.repairDone(), 3);
    ASSERT_EQ(viewModel.outcomes().size(), 3u);
    EXPECT_FALSE(viewModel.outcomes()[1].succeeded);
    EXPECT_EQ(viewModel.outcomes()[2].source, "/card/C2.mov");

    viewModel.reset();
    EXPECT_EQ(viewModel.repairDone(), 3) << "kept until the next repair run";
    // A reset keeps the folders the user chose, so they need not be picked again for another scan.
    EXPECT_EQ(viewModel.outputDir(), root / "out");
    EXPECT_EQ(viewModel.cardDir(), root / "card");
}

TEST_F(RecoverViewModelTest, WhileRepairsRunNoOtherRunStarts) {
    Gate gate;
    std::atomic<int> repairs = 0;
    std::atomic<int> extractions = 0;
    RecoverViewModel::Engine engine;
    engine.scan = [](const fs::path&) {
        return damagedScan(2);
    };
    engine.repair = [&](const ClipReport& clip, const std::optional<fs::path>&, const fs::path&) {
        ++repairs;
        // Both repairs come to this one gate. The first stops here; the second, which starts after
        // the gate has been opened, passes straight through.
        gate.wait();
        return RepairOutcome{clip.url, std::nullopt, false, "repair", "held"};
    };
    engine.scanImage = [](const fs::path&, const auto&) {
        return std::vector<Finding>{{DITKit::FindingKind::movie, 0, 10, true}};
    };
    engine.extract = [&](const Finding&, const fs::path& image, const fs::path&,
                         const std::optional<fs::path>&, int) {
        ++extractions;
        return RepairOutcome{image, std::nullopt, false, "carve", ""};
    };
    RecoverViewModel viewModel(context(), engine);
    choose(&RecoverViewModel::chooseCard, viewModel, root / "card");
    choose(&RecoverViewModel::chooseOutput, viewModel, root / "out");
    choose(&RecoverViewModel::chooseImage, viewModel, root / "card.img");
    // The image is scanned and has a finding before the repair starts, so carving would be
    // possible but for the repair.
    viewModel.scanImage();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::found; }));
    viewModel.runScan();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));

    viewModel.runRepair();
    // Waits until the repair is inside the engine, so the checks that follow are made with a clip
    // really in work.
    ASSERT_TRUE(waitUntil([&] { return repairs == 1; }));
    EXPECT_FALSE(viewModel.canScan());
    EXPECT_FALSE(viewModel.canReset());
    EXPECT_FALSE(viewModel.canChooseImage());
    EXPECT_FALSE(viewModel.canCarve());
    EXPECT_FALSE(viewModel.canScanImage());
    // Called although the matching can… answers are false: each method has to turn the call away
    // itself and not rely on a disabled button.
    viewModel.runScan();
    viewModel.reset();
    viewModel.extractAll();
    // No chooser answer is queued here, and the image must still be card.img afterwards.
    viewModel.chooseImage();
    EXPECT_EQ(viewModel.stage(), Stage::repairing);
    EXPECT_EQ(viewModel.carveStage(), CarveStage::found);
    EXPECT_EQ(viewModel.imageURL(), root / "card.img");
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    EXPECT_EQ(repairs, 2);
    // The refused extraction was dropped, not kept for later: none has run once the repairs are
    // over.
    EXPECT_EQ(extractions, 0);
    EXPECT_TRUE(viewModel.canCarve());
}

TEST_F(RecoverViewModelTest, QuittingAsksFirstAndStopsARepairOrACarveBeforeItsNextClip) {
    struct Case {
        const char* run;
        QString question;
    };
    for (const auto& row : {Case{"repair", "A repair is running. Stop it and quit?"},
                            Case{"carve", "A carve is running. Stop it and quit?"}}) {
        SCOPED_TRACE(row.run);
        // Each row ends by finishing its tasks, so each gets its own, and the fixture's are not
        // touched before TearDown. They are declared before the gate and the view model and so are
        // destroyed after them.
        BackgroundTasks runs;
        Gate gate;
        std::atomic<int> written = 0;
        // Shared by the fake repair and the fake carve: it counts the clip as begun, then holds it
        // until the gate opens.
        const auto held = [&](const fs::path& source) {
            ++written;
            gate.wait();
            return RepairOutcome{source, std::nullopt, true, row.run, ""};
        };
        RecoverViewModel::Engine engine;
        engine.scan = [](const fs::path&) {
            return damagedScan(3);
        };
        engine.repair = [&](const ClipReport& clip, const auto&, const fs::path&) {
            return held(clip.url);
        };
        engine.scanImage = [](const fs::path&, const auto&) {
            return std::vector<Finding>(3, Finding{DITKit::FindingKind::movie, 0, 10, true});
        };
        engine.extract = [&](const Finding&, const fs::path& image, const fs::path&, const auto&,
                             int) {
            return held(image);
        };
        RecoverViewModel viewModel(AppContext{platform, runs}, engine);
        choose(&RecoverViewModel::chooseOutput, viewModel, root / "out");
        // With nothing running there is nothing to ask about.
        EXPECT_EQ(viewModel.quitQuestion(), std::nullopt);
        // Made a std::string so that the characters are compared and not two pointers.
        if (row.run == std::string("repair")) {
            fs::create_directories(root / "card");
            choose(&RecoverViewModel::chooseCard, viewModel, root / "card");
            viewModel.runScan();
            ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
            viewModel.runRepair();
        } else {
            choose(&RecoverViewModel::chooseImage, viewModel, root / "card.img");
            viewModel.scanImage();
            ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::found; }));
            viewModel.extractAll();
        }
        EXPECT_EQ(viewModel.quitQuestion(), row.question);
        EXPECT_TRUE(viewModel.holdsWork());
        // The first clip must be in hand before quitting starts; stopping earlier could leave the
        // count at 0.
        ASSERT_TRUE(waitUntil([&] { return written == 1; }));

        // Quitting: the clip in hand is finished, and no other is begun.
        auto quitting = std::async(std::launch::async, [&] { return runs.finishAll(10s); });
        // Gives finishAll time to ask for the stop. If the gate opened first, the run could begin
        // its second clip before it was told to end.
        std::this_thread::sleep_for(50ms);
        gate.open();
        EXPECT_TRUE(quitting.get());
        // Three clips were due; the one in hand was completed and the other two were not begun.
        EXPECT_EQ(written, 1);
    }
}

TEST_F(RecoverViewModelTest, AnImageScanOfAnotherImageNeverLandsOnTheImageNowChosen) {
    Gate firstHeld;
    RecoverViewModel::Engine engine;
    // A's scan is held until B's result is on show, then reports its progress and finding late.
    // The two findings differ in offset, 1000 and 2000, so the test can tell whose result it sees.
    engine.scanImage =
        [&](const fs::path& image,
            const std::function<void(const DITKit::CardCarver::CarveProgress&)>& progress) {
            if (image.filename() == "A.img") {
                firstHeld.wait();
                // 50 of 100 would put the progress at 0.5 if the view model took it for the
                // current image.
                progress({50, 100, 1});
                return std::vector<Finding>{{DITKit::FindingKind::movie, 1000, 10, true}};
            }
            progress({100, 100, 1});
            return std::vector<Finding>{{DITKit::FindingKind::wave, 2000, 20, true}};
        };
    // Filled on the background thread without a lock; it is read only after the carve has reached
    // its done stage.
    std::vector<std::pair<fs::path, Finding>> carved;
    engine.extract = [&](const Finding& finding, const fs::path& image, const fs::path&,
                         const std::optional<fs::path>&, int) {
        carved.emplace_back(image, finding);
        return RepairOutcome{image, std::nullopt, true, "carve", ""};
    };
    RecoverViewModel viewModel(context(), engine);
    choose(&RecoverViewModel::chooseOutput, viewModel, root / "out");
    choose(&RecoverViewModel::chooseImage, viewModel, root / "A.img");
    viewModel.scanImage();
    EXPECT_FALSE(viewModel.canScanImage());
    // Choosing another image while A is still being scanned makes a new scan possible at once,
    // without waiting for A.
    choose(&RecoverViewModel::chooseImage, viewModel, root / "B.img");
    ASSERT_TRUE(viewModel.canScanImage());
    viewModel.scanImage();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::found; }));
    firstHeld.open();
    // Ends A's scan on the background thread. The tasks must still accept work afterwards, because
    // extractAll starts a run further down.
    ASSERT_TRUE(tasks.finishAll(10s));
    // Runs the event loop so that anything A's scan sent is delivered before the checks. Without
    // this they could pass merely because the late result had not arrived yet.
    QTest::qWait(50);
    ASSERT_EQ(viewModel.carveFindings().size(), 1u);
    EXPECT_EQ(viewModel.carveFindings()[0].offset, 2000) << "B's own finding";
    EXPECT_DOUBLE_EQ(viewModel.carveProgress(), 1.0);

    viewModel.extractAll();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::done; }));
    ASSERT_EQ(carved.size(), 1u);
    // The carve must take the image and the finding from the same scan; A's offset read in B's
    // file would cut out the wrong bytes.
    EXPECT_EQ(carved[0].first, root / "B.img");
    EXPECT_EQ(carved[0].second.offset, 2000);
}

TEST_F(RecoverViewModelTest, ExtractionsAreNumberedInFindingOrderAndScanFailuresAreShown) {
    std::vector<int> indices;
    // A plain bool is enough, as it is changed while no scan is running.
    bool failScan = false;
    RecoverViewModel::Engine engine;
    // The return type has to be written out, since none can be deduced from the braced list below.
    engine.scanImage = [&](const fs::path&, const auto&) -> std::vector<Finding> {
        if (failScan) {
            throw std::runtime_error("I/O failed: image is empty");
        }
        return {{DITKit::FindingKind::movie, 0, 10, true},
                {DITKit::FindingKind::wave, 100, 10, false},
                {DITKit::FindingKind::mxf, 200, 10, true}};
    };
    engine.extract = [&](const Finding& finding, const fs::path& image, const fs::path&,
                         const std::optional<fs::path>&, int index) {
        indices.push_back(index);
        return RepairOutcome{image, std::nullopt, finding.complete, "carve", finding.label()};
    };
    RecoverViewModel viewModel(context(), engine);
    choose(&RecoverViewModel::chooseImage, viewModel, root / "card.img");
    viewModel.scanImage();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::found; }));
    EXPECT_FALSE(viewModel.canCarve()) << "no output folder";
    choose(&RecoverViewModel::chooseOutput, viewModel, root / "out");
    viewModel.extractAll();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::done; }));
    // The numbers start at 1, not 0.
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(viewModel.carveOutcomes().size(), 3u);
    // Outcomes stand in the order of the findings, so one index serves both lists. The second
    // finding is the incomplete one, and the fake copies its label into the detail.
    EXPECT_EQ(viewModel.carveOutcomes()[1].detail, viewModel.carveFindings()[1].label());
    EXPECT_FALSE(viewModel.canCarve()) << "done until the image is scanned again";

    failScan = true;
    viewModel.scanImage();
    // A failed scan ends in the found stage as well, with an empty list; the error text is what
    // sets it apart from an image with nothing in it.
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::found; }));
    EXPECT_TRUE(viewModel.carveFindings().empty());
    EXPECT_EQ(viewModel.carveError(), QString("I/O failed: image is empty"));

    choose(&RecoverViewModel::chooseImage, viewModel, root / "other.img");
    // A new image drops the result and the error of the last one.
    EXPECT_EQ(viewModel.carveStage(), CarveStage::idle);
    EXPECT_EQ(viewModel.carveError(), std::nullopt);
    EXPECT_EQ(platform.chooserRequests.back().message,
              "Choose the raw card image (.img / .dmg made with ddrescue)");
}

TEST_F(RecoverViewModelTest, WhichActionsAreOpenInEachState) {
    // Holds the image scan so that its running state can be checked without a race.
    Gate hold;
    RecoverViewModel::Engine engine;
    engine.scan = [](const fs::path&) {
        return damagedScan(1);
    };
    engine.scanImage = [&](const fs::path&, const auto&) {
        hold.wait();
        return std::vector<Finding>{};
    };
    RecoverViewModel viewModel(context(), engine);
    struct Expected {
        bool scan, repair, scanImage, carve;
    };
    // Checks all four answers for one state; the trace adds the state's name to a failure, which
    // would otherwise point to the same lines each time.
    const auto expect = [&](const char* state, Expected expected) {
        SCOPED_TRACE(state);
        EXPECT_EQ(viewModel.canScan(), expected.scan);
        EXPECT_EQ(viewModel.canRepair(), expected.repair);
        EXPECT_EQ(viewModel.canScanImage(), expected.scanImage);
        EXPECT_EQ(viewModel.canCarve(), expected.carve);
    };
    expect("nothing chosen", {false, false, false, false});
    choose(&RecoverViewModel::chooseCard, viewModel, root / "card");
    expect("a card", {true, false, false, false});
    viewModel.runScan();
    // No gate holds this scan. The check counts on the result being taken in only when waitUntil
    // runs the event loop.
    expect("scanning", {false, false, false, false});
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    expect("results without an output folder", {true, false, false, false});
    choose(&RecoverViewModel::chooseOutput, viewModel, root / "out");
    expect("results with an output folder", {true, true, false, false});
    choose(&RecoverViewModel::chooseImage, viewModel, root / "card.img");
    expect("an image", {true, true, true, false});
    viewModel.scanImage();
    // Scanning an image leaves the card side open: a card scan or a repair may still start.
    expect("image scanning", {true, true, false, false});
    hold.open();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::found; }));
    // Carving is open even with an empty result; the finished scan decides, not the number of
    // findings.
    expect("image found, nothing in it", {true, true, true, true});
    viewModel.extractAll();
    // With no finding to extract the run is over inside the call, so there is no wait here.
    EXPECT_EQ(viewModel.carveStage(), CarveStage::done);
    expect("carving done", {true, true, true, false});
    viewModel.reset();
    // The card is kept, so it can be scanned again. The results and the image are gone, which
    // closes the other three actions.
    expect("after New Scan", {true, false, false, false});
}

TEST_F(RecoverViewModelTest, AnOutputFolderOnTheCardIsRefusedWithItsReason) {
    RecoverViewModel::Engine engine;
    engine.scan = [](const fs::path&) {
        return damagedScan(1);
    };
    engine.scanImage = [](const fs::path&, const auto&) {
        return std::vector<Finding>{{DITKit::FindingKind::movie, 0, 10, true}};
    };
    RecoverViewModel viewModel(context(), engine);
    const fs::path card = root / "card";
    fs::create_directories(card / "CLIPS");
    // A path outside the card that leads into it. Comparing path texts alone would take it for a
    // separate folder.
    fs::create_directory_symlink(card / "CLIPS", root / "link");
    // A scan result and an image finding are made first, so that in the loop below the output
    // folder alone decides whether repair and carve are open.
    choose(&RecoverViewModel::chooseCard, viewModel, card);
    viewModel.runScan();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    choose(&RecoverViewModel::chooseImage, viewModel, root / "card.img");
    viewModel.scanImage();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::found; }));

    const QString inside = "The output folder lies inside the card or folder being scanned: "
                           "pick a folder on another drive. The card is never written to.";
    const QString sameDrive = "The output folder is on the drive of the card being scanned: "
                              "pick a folder on another drive. The card is never written to.";
    // A tmpfs of its own stands in for a card's drive: two folders on it
    // share the drive, and it holds neither the system nor the home folder.
    const fs::path memory = "/dev/shm";
    // The existence check comes first, so the drive lookups for this path are made only when the
    // folder is there. It must differ from the drive of the test folder and from the system's,
    // because sharing the system drive is allowed.
    const bool separateDrive = fs::is_directory(memory) &&
                               DITKit::driveHolding(memory) != DITKit::driveHolding(root.path()) &&
                               DITKit::driveHolding(memory) != DITKit::driveHolding("/");
    // Removes the folder however the test ends, as it may lie outside the fixture's own. The
    // error_code form of remove_all reports a failure without throwing, which a destructor must
    // not do. The UUID in the name keeps two test runs apart.
    struct Folder {
        fs::path path;
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } const onMemory{separateDrive ? memory / ("corvessa-test-" + DITKit::makeUUIDText())
                                   : root / "elsewhere"};
    // Only the card is created. The output folder beside it does not exist, so its drive has to be
    // found from a path that is not there yet.
    fs::create_directories(onMemory.path / "card");
    // A refusal without a value means the folder is accepted. If there is no separate drive, the
    // fifth row lies on the system drive and is expected to be accepted like the fourth.
    const struct {
        const char* name;
        fs::path card;
        fs::path output;
        std::optional<QString> refusal;
    } cases[] = {
        {"the card folder itself", card, card, inside},
        {"a folder inside it, not yet made", card, card / "CLIPS" / "out", inside},
        {"inside it through a link", card, root / "link" / "out", inside},
        {"beside it on the system drive", card, root / "out", std::nullopt},
        {"another folder of the card's drive", onMemory.path / "card", onMemory.path / "out",
         separateDrive ? std::optional(sameDrive) : std::nullopt},
        {"the card's drive, output elsewhere", onMemory.path / "card", root / "out", std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        choose(&RecoverViewModel::chooseCard, viewModel, each.card);
        choose(&RecoverViewModel::chooseOutput, viewModel, each.output);
        EXPECT_EQ(viewModel.outputRefusal(), each.refusal);
        // The same refusal closes both repair and carve, and both displays must give its text.
        EXPECT_EQ(viewModel.canRepair(), !each.refusal);
        EXPECT_EQ(viewModel.canCarve(), !each.refusal);
        // The diagnosis can be dereferenced because the scan result from before the loop is kept
        // when another card is chosen.
        EXPECT_EQ(viewModel.clipsDisplay().diagnosis->outputRefusal, each.refusal);
        EXPECT_EQ(viewModel.carveDisplay().outputRefusal, each.refusal);
    }
    // Placed after the loop so that all rows are still checked; the skip tells that the refusal
    // for sharing a drive was not among them.
    if (!separateDrive) {
        GTEST_SKIP() << "no tmpfs apart from the system drive to stand in for a card";
    }
}

TEST_F(RecoverViewModelTest, TheWholeRoadWithTheRealEngine) {
    // A card: a healthy clip, one whose index was never written, an MXF cut
    // short and a WAVE file whose header still says 0 bytes of sound.
    const fs::path cardDir = root / "card";
    fs::create_directories(cardDir);
    TestSupport::ClipSpec prores;
    prores.seconds = 2;
    prores.frameRate = 25;
    prores.videoCodec = "prores_ks";
    TestSupport::makeClip(cardDir / "A_healthy.mov", prores);
    TestSupport::makeClip(root / "whole.mov", prores);
    const std::string whole = TestSupport::readFile(root / "whole.mov");
    // A QuickTime atom starts with a 4-byte size followed by its type. Cutting 4 bytes before the
    // last "moov" removes the size as well, so the file ends where the index would begin. This
    // needs the index to be written after the media data.
    TestSupport::writeFile(cardDir / "B_noindex.mov", whole.substr(0, whole.rfind("moov") - 4));
    TestSupport::ClipSpec mxf;
    mxf.videoCodec = "mpeg2video";
    TestSupport::makeClip(root / "whole.mxf", mxf);
    const std::string wholeMXF = TestSupport::readFile(root / "whole.mxf");
    TestSupport::writeFile(cardDir / "C_cut.mxf", wholeMXF.substr(0, wholeMXF.size() / 2));
    TestSupport::ClipSpec sound;
    // Without a video codec the clip holds sound alone.
    sound.videoCodec.clear();
    sound.seconds = 1;
    TestSupport::makeClip(root / "sound.wav", sound);
    std::string wave = TestSupport::readFile(root / "sound.wav");
    const auto data = wave.find("data");
    // In a WAVE file the chunk name "data" is followed by its 4-byte length. Overwriting exactly
    // these bytes gives the stale header and leaves the sound unchanged.
    wave.replace(data + 4, 4, std::string(4, '\0'));
    TestSupport::writeFile(cardDir / "D_stale.wav", wave);
    // A card image: the healthy clip and the clip without index, at sectors.
    std::string image(1 << 20, '\0');
    // Fills up to the next multiple of 4096: a clip of 10000 bytes gets 2288 more and ends at
    // 12288. With 1 MiB of zeros in front, also a multiple of 4096, the second clip starts on a
    // sector boundary too.
    image += whole + std::string(4096 - whole.size() % 4096, '\0');
    image += TestSupport::readFile(cardDir / "B_noindex.mov") + std::string(1 << 20, '\0');
    TestSupport::writeFile(root / "card.img", image);

    // No engine is passed, so the view model uses its own.
    RecoverViewModel viewModel(context());
    choose(&RecoverViewModel::chooseCard, viewModel, cardDir);
    choose(&RecoverViewModel::chooseOutput, viewModel, root / "out");
    viewModel.runScan();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    ASSERT_EQ(viewModel.scan()->damaged().size(), 3u);
    // The only healthy movie on the card, so it is picked without the user and serves as reference
    // for the clip without an index.
    EXPECT_EQ(viewModel.reference(), cardDir / "A_healthy.mov");
    viewModel.runRepair();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::results; }));
    ASSERT_EQ(viewModel.outcomes().size(), 3u);
    for (const auto& outcome : viewModel.outcomes()) {
        EXPECT_TRUE(outcome.succeeded) << outcome.source << ": " << outcome.detail;
    }
    // Outcomes follow the path order of the damaged clips: B is 0, the cut MXF 1 and the WAVE file
    // 2.
    EXPECT_EQ(viewModel.outcomes()[0].output, root / "out" / "B_noindex_recovered.mov");
    EXPECT_EQ(viewModel.outcomes()[1].method, "remux");
    EXPECT_EQ(viewModel.outcomes()[2].output, root / "out" / "D_stale_repaired.wav");

    choose(&RecoverViewModel::chooseImage, viewModel, root / "card.img");
    viewModel.scanImage();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::found; }));
    ASSERT_EQ(viewModel.carveFindings().size(), 2u)
        << viewModel.carveError().value_or("").toStdString();
    viewModel.extractAll();
    ASSERT_TRUE(waitUntil([&] { return viewModel.carveStage() == CarveStage::done; }));
    ASSERT_EQ(viewModel.carveOutcomes().size(), 2u);
    EXPECT_EQ(viewModel.carveOutcomes()[0].output, root / "out" / "carved_001.mov");
    // The number is the finding's place, counted from 1 and padded to three digits. The second
    // clip has no index in the image either, so it is rebuilt after carving, which its suffix
    // shows.
    EXPECT_EQ(viewModel.carveOutcomes()[1].output, root / "out" / "carved_002_recovered.mov");

    for (const auto* name : {"B_noindex_recovered.mov", "C_cut_repaired.mov", "carved_001.mov",
                             "carved_002_recovered.mov", "D_stale_repaired.wav"}) {
        // A file that exists may still be unplayable. A duration that the probe can read shows
        // that the container was really rebuilt; the cut MXF appears here as a MOV.
        const auto entries = TestSupport::probeEntries(root / "out" / name, "format=duration");
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_NE(entries[0], "duration=N/A") << name;
    }
}

} // namespace
} // namespace brenlo_app
