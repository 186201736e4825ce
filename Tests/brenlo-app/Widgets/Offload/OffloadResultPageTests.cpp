#include "FakeCardVolume.h"
#include "FileOpenHook.h"
#include "OffloadScreenFixture.h"
#include "RowListLookup.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Widgets/Offload/FormatSheet.h"
#include "brenlo-app/Widgets/Offload/OffloadResultPage.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using Theme::ColorRole;
using Stage = OffloadViewModel::Stage;

// Each clip has 100 bytes, so 3 clips make the "300 B" of the size badge. The zeros in the name
// are a fixed prefix, not padding: number 1 gives C0001.mov, number 30000 gives C00030000.mov.
std::vector<DITKit::MediaFile> clips(int count) {
    std::vector<DITKit::MediaFile> files;
    for (int index = 1; index <= count; ++index) {
        files.push_back({"CLIPS/C000" + std::to_string(index) + ".mov", 100, std::nullopt});
    }
    return files;
}

// The input of finish(): which drives to add and how the scripted run is to end.
struct ResultCase {
    const char* what;
    std::vector<std::string> drives;
    /// Makes the run's end from its request; absent: the run fails.
    std::function<DITKit::OffloadResult(const DITKit::OffloadRequest&)> result;
    // Rows that name no algorithm run with this one and expect "xxhash64" on the checksum badge.
    DITKit::HashAlgorithm algorithm = DITKit::HashAlgorithm::xxhash64;
};

// Offers two ways to a result page: real copying, for tests about files on disk, and a scripted
// end, for tests about what the page makes of a given result.
struct OffloadResultTest : OffloadScreenTest {
    /// Offloads `card` into the reel A001 on `drives` with the real engine,
    /// through the setup page, and waits for the result page.
    std::unique_ptr<OffloadScreen> offloadWithTheRealEngine(const fs::path& card,
                                                            const std::vector<fs::path>& drives) {
        // A default Engine has none of the script's parts in it, so the files are really read,
        // copied and read back.
        auto screen = makeScreen(OffloadViewModel::Engine{});
        chooseCard(*screen, card);
        for (const auto& drive : drives) {
            addDrive(*screen, drive);
        }
        // The reel name is also the name of the folder made on each drive. Setting it here lets a
        // test prepare "A001" on a drive before the run and know that the copies will land in it.
        viewModelOf(*screen)->setReelName("A001");
        QTest::mouseClick(child<QPushButton>(*setupPageOf(*screen), "startButton"), Qt::LeftButton);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // do not compile in a function that returns one. The caller asserts the stage itself where
        // it has to.
        EXPECT_TRUE(waitUntil([&] { return stage(*screen) == Stage::finished; }));
        return screen;
    }

    /// Runs the case to the result page, the gate judging drives by their folders.
    std::unique_ptr<OffloadScreen> finish(const ResultCase& row) {
        const auto card = makeCard();
        // The formatter knows the drives but the card is a plain folder, so the gate can count
        // copies while the erase layer refuses the card.
        auto screen = makeScreen(
            script.engine(DITKit::CardFormatter(FakeCardVolume::drivesOnly(root.path(), card))));
        chooseCard(*screen, card);
        for (const auto& drive : row.drives) {
            addDrive(*screen, root / drive);
        }
        viewModelOf(*screen)->setAlgorithm(row.algorithm);
        // The script keeps the requests of all runs in a test. In the second row of a table there
        // is already 1, so the wait is for a 2nd; without this count, back() could still be the
        // request of the row before.
        const auto runs = script.requests().size();
        QTest::mouseClick(child<QPushButton>(*setupPageOf(*screen), "startButton"), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return script.requests().size() > runs; }));
        // An empty std::function tests as false, so a case that passes nullptr takes the failing
        // branch.
        if (row.result) {
            script.finish(row.result(script.requests().back()));
        } else {
            script.fail("Source not found or not a directory: " + card.string());
        }
        EXPECT_TRUE(waitUntil([&] { return stage(*screen) == Stage::finished; }));
        // Where the gate allows the erase, the page asks the erase layer too.
        const auto* viewModel = viewModelOf(*screen);
        // The reason line changes when the erase layer answers, so the helper waits for that
        // before the caller reads the page. With the gate closed or absent there is no answer to
        // wait for.
        if (viewModel->gate() && viewModel->gate()->eligible) {
            EXPECT_TRUE(waitUntil([&] { return viewModel->eraseCheck().has_value(); }));
        }
        return screen;
    }
};

TEST_F(OffloadResultTest, ShowsEachWayARunCanEnd) {
    // What the page must show for one case. An empty list stands for two things at once: no rows,
    // and a hidden heading above them.
    struct Expected {
        QString title;
        ColorRole tint;
        QStringList badges;
        QStringList failed;
        QStringList unreadable;
        QString reason;
        /// The gate's verdict. The erase layer refuses every card here, a
        /// plain folder, so the lock stands beside its refusal even where
        /// the gate is open; the panel offered in blue is the erase sheet's
        /// test.
        bool eligible;
        // Has a default because just two of the rows expect a problem with a whole drive.
        QStringList problems = {};
    };
    // The refusal names the card's folder, which makeCard() places at A001 under the root.
    const auto notMounted =
        "Refusing to format: " + pathText(root / "A001") + " is not the mount point of a volume.";
    const auto shuttleA = pathText(root / "Shuttle A");
    const auto shuttleB = pathText(root / "Shuttle B");
    // Verification and permission to erase are judged apart. One drive with every file verified is
    // titled in green and still locked, since a single copy is not enough; a card with no files is
    // titled as a problem although no file failed.
    const std::pair<ResultCase, Expected> rows[]{
        {{"an empty card",
          {"Shuttle A", "Shuttle B"},
          [](const auto& request) {
              // No file can fail here, so a plain "nothing failed" test would call this verified.
              // The expected title and reason hold the page to treating an empty result as a
              // problem.
              return verifiedResult(request, {});
          }},
         {"Verification Problems",
          ColorRole::orange,
          {"0 files", "0 B", "2 drives", "xxhash64"},
          {},
          {},
          "The card holds no files \u2014 nothing was copied, so formatting stays locked.",
          false}},
        {{"one drive, every file verified",
          {"Shuttle A"},
          [](const auto& request) { return verifiedResult(request, clips(3)); },
          DITKit::HashAlgorithm::md5},
         {"All Files Verified",
          ColorRole::green,
          {"3 files", "300 B", "1 drives", "md5"},
          {},
          {},
          "Only 1 copy \u2014 need at least 2 verified copies before formatting.",
          false}},
        {{"two drives, every file verified",
          {"Shuttle A", "Shuttle B"},
          [](const auto& request) { return verifiedResult(request, clips(3)); },
          DITKit::HashAlgorithm::sha256},
         {"All Files Verified",
          ColorRole::green,
          {"3 files", "300 B", "2 drives", "sha256"},
          {},
          {},
          notMounted,
          true}},
        {{"a copy differs and another could not be read back",
          {"Shuttle A", "Shuttle B"},
          [](const auto& request) {
              auto result = verifiedResult(request, clips(3));
              // The number picks the drive: 1 is Shuttle B, 0 is Shuttle A. A given hash makes the
              // copy read back differently, while nullopt makes it unreadable. C0002 thus fails on
              // B and C0003 on A: 2 files in the reason, but 1 of 3 copies in each drive's line.
              spoilCopy(result, "CLIPS/C0002.mov", 1, "0000000000000000");
              spoilCopy(result, "CLIPS/C0003.mov", 0, std::nullopt);
              return result;
          }},
         {"Verification Problems",
          ColorRole::orange,
          {"3 files", "300 B", "2 drives", "xxhash64"},
          {"CLIPS/C0002.mov \u2014 On " + shuttleB +
               ": The copy differs from the card: it reads back as 0000000000000000.",
           "CLIPS/C0003.mov \u2014 On " + shuttleA + ": Failed reading C0003.mov: could not open"},
          {},
          "2 file(s) failed verification \u2014 DO NOT format.",
          false,
          {"1 of 3 copies on " + shuttleA + " failed verification.",
           "1 of 3 copies on " + shuttleB + " failed verification."}}},
        {{"a card folder could not be read",
          {"Shuttle A", "Shuttle B"},
          [](const auto& request) {
              auto result = verifiedResult(request, clips(2));
              // Both clips stay verified on both drives, so the unread folder alone turns the
              // title to a problem and closes the gate.
              result.unreadableFolders = {"PRIVATE/M4ROOT"};
              return result;
          }},
         {"Verification Problems",
          ColorRole::orange,
          {"2 files", "200 B", "2 drives", "xxhash64"},
          {},
          {"PRIVATE/M4ROOT"},
          "1 folder(s) on the card could not be read \u2014 DO NOT format.",
          false}},
        {{"every copy matches, but one drive got no hash list",
          {"Shuttle A", "Shuttle B"},
          [](const auto& request) {
              auto result = verifiedResult(request, clips(2));
              // The files on Shuttle B stay verified, so no failed file is listed. Without a hash
              // list, though, the drive does not count as a copy: the badge still says 2 drives
              // while the reason says only 1 copy.
              result.destinationOutcomes[1] = {request.destinations[1], std::nullopt,
                                               "No hash list was written to Shuttle B."};
              return result;
          }},
         {"Verification Problems",
          ColorRole::orange,
          {"2 files", "200 B", "2 drives", "xxhash64"},
          {},
          {},
          "Only 1 copy \u2014 need at least 2 verified copies before formatting.",
          false,
          {"No hash list was written to Shuttle B."}}},
    };
    // Each row gets a new screen, so nothing shown for one case can carry over to the next; the
    // trace names the row in a failure message.
    for (const auto& [row, expected] : rows) {
        SCOPED_TRACE(row.what);
        auto screen = finish(row);
        auto* page = resultPageOf(*screen);
        // The checks below mean nothing if another page is showing, so this one ends the test.
        ASSERT_EQ(screen->currentPage(), page);
        EXPECT_FALSE(child<Card>(*page, "failurePanel")->isVisible());
        ASSERT_TRUE(child<Card>(*page, "verificationPanel")->isVisible());
        EXPECT_EQ(child<Card>(*page, "verificationPanel")->title(), expected.title);
        EXPECT_EQ(child<SymbolLabel>(*child<Card>(*page, "verificationPanel"), "heading")->color(),
                  expected.tint);
        EXPECT_EQ(textsOf(*page, {"filesBadge", "sizeBadge", "drivesBadge", "checksumBadge"}),
                  expected.badges);
        // Each heading has to come and go with its list. Its text is fixed, so it is compared even
        // while the heading is hidden.
        EXPECT_EQ(child<QLabel>(*page, "failedFilesHeading")->isVisible(),
                  !expected.failed.isEmpty());
        EXPECT_EQ(child<QLabel>(*page, "failedFilesHeading")->text(), "Failed files:");
        EXPECT_EQ(rowsOf(*page, "failedFiles"), expected.failed);
        EXPECT_EQ(child<QLabel>(*page, "unreadableFoldersHeading")->isVisible(),
                  !expected.unreadable.isEmpty());
        EXPECT_EQ(child<QLabel>(*page, "unreadableFoldersHeading")->text(),
                  "Unreadable folders (not copied):");
        EXPECT_EQ(linesOf(*page, "unreadableFolders"), expected.unreadable);
        EXPECT_EQ(child<QLabel>(*page, "backupProblemsHeading")->isVisible(),
                  !expected.problems.isEmpty());
        EXPECT_EQ(linesOf(*page, "backupProblems"), expected.problems);
        EXPECT_TRUE(child<QPushButton>(*page, "saveReportButton")->isVisible());
        EXPECT_EQ(child<QPushButton>(*page, "saveReportButton")->text(),
                  "Save Report (PDF + CSV)…");
        EXPECT_FALSE(child<QLabel>(*page, "reportStatus")->isVisible());

        ASSERT_TRUE(child<Card>(*page, "erasePanel")->isVisible());
        EXPECT_EQ(child<Card>(*page, "erasePanel")->title(), "Format Card?");
        EXPECT_EQ(child<SymbolLabel>(*child<Card>(*page, "erasePanel"), "heading")->color(),
                  ColorRole::secondary);
        EXPECT_EQ(child<QLabel>(*page, "gateReason")->text(), expected.reason);
        EXPECT_EQ(textColor(child<QLabel>(*page, "gateReason")), themeColor(ColorRole::secondary));
        EXPECT_FALSE(child<QLabel>(*page, "formatStatus")->isVisible());
        EXPECT_EQ(viewModelOf(*screen)->gate()->eligible, expected.eligible);
        // The button stays hidden in the row with the open gate too: the page offers the erase
        // only if the erase layer agrees as well.
        EXPECT_FALSE(child<QPushButton>(*page, "formatButton")->isVisible());
        EXPECT_TRUE(child<SymbolLabel>(*page, "lockLabel")->isVisible());
        EXPECT_EQ(child<SymbolLabel>(*page, "lockLabel")->text(),
                  "Formatting locked — keep the card.");
    }

    // With nullptr for the result, finish() makes the engine fail. There are then no copies to
    // judge, so the verification panel, the erase panel and the report button all have to be
    // hidden.
    auto failed = finish({"the run failed", {"Shuttle A"}, nullptr});
    auto* page = resultPageOf(*failed);
    EXPECT_TRUE(child<Card>(*page, "failurePanel")->isVisible());
    EXPECT_EQ(child<Card>(*page, "failurePanel")->title(), "Offload Failed");
    EXPECT_EQ(child<QLabel>(*page, "failureText")->text(),
              "Source not found or not a directory: " + pathText(root / "A001"));
    EXPECT_EQ(textColor(child<QLabel>(*page, "failureText")), themeColor(ColorRole::red));
    EXPECT_FALSE(child<Card>(*page, "verificationPanel")->isVisible());
    EXPECT_FALSE(child<Card>(*page, "erasePanel")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*page, "saveReportButton")->isVisible());
}

// Thirty thousand failed files are rows of one list, made as they are drawn:
// no widget per file, and the list scrolls inside a bounded height, so the
// report button and the erase panel stay right below it.
TEST_F(OffloadResultTest, ThousandsOfFailedFilesAreRowsOfOneListOfBoundedHeight) {
    // Being constexpr, the number can be used in the lambda below without a capture.
    constexpr int count = 30000;
    const auto screen = finish({"every second copy could not be read back",
                                {"Shuttle A", "Shuttle B"},
                                [](const auto& request) {
                                    auto result = verifiedResult(request, clips(count));
                                    // One copy per file is replaced, the one on Shuttle B, so the
                                    // list must hold exactly 30000 rows and not two for each file.
                                    for (auto& file : result.files) {
                                        file.destinations[1] =
                                            DITKit::DestinationResult::failed("could not open");
                                    }
                                    return result;
                                }});
    const auto* page = resultPageOf(*screen);
    const auto rows = rowsOf(*page, "failedFiles");
    ASSERT_EQ(rows.size(), count);
    const auto why = " \u2014 On " + pathText(root / "Shuttle B") + ": could not open";
    EXPECT_EQ(rows.front(), "CLIPS/C0001.mov" + why);
    EXPECT_EQ(rows.back(), "CLIPS/C00030000.mov" + why);
    // The bound is far above what the page itself needs and far below 30000, so even a single
    // widget per failed file would break it.
    EXPECT_LT(page->findChildren<QWidget*>().size(), 100);

    auto* list = child<RowList>(*page, "failedFiles");
    // Rendering the screen makes Qt lay it out first; before that, the list's height and scroll
    // range need not be the final ones.
    screen->grab();
    EXPECT_LE(list->height(), RowList::maximumHeight);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the list scrolls inside";
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // The point lies just inside the lower left corner of the visible part. Scrolled to the end,
    // the row found there must be the last, with index 29999.
    const auto last = list->indexAt(QPoint(1, list->viewport()->height() - 3));
    EXPECT_EQ(last.row(), count - 1) << "the last file is reached";
}

// The rows are made from the result the view model holds: a report saved
// meanwhile leaves the list where the user scrolled it, and a new offload
// lets go of the result.
TEST_F(OffloadResultTest, TheFailedFilesKeepTheirPlaceAndGoWithTheirResult) {
    auto screen = finish({"every copy on the second drive failed",
                          {"Shuttle A", "Shuttle B"},
                          [](const auto& request) {
                              auto result = verifiedResult(request, clips(500));
                              for (auto& file : result.files) {
                                  file.destinations[1] =
                                      DITKit::DestinationResult::failed("could not open");
                              }
                              return result;
                          }});
    auto* page = resultPageOf(*screen);
    auto* list = child<RowList>(*page, "failedFiles");
    // The layout has to be done before the scroll bar has a range; otherwise its maximum could be
    // 0 and there would be nowhere to scroll to.
    screen->grab();
    auto* scrollBar = list->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
    const int scrolled = scrollBar->value();
    // At position 0 the later comparison would pass even if the list had jumped back to its top,
    // so the test stops here unless it really scrolled.
    ASSERT_GT(scrolled, 0);
    // The answer has to be in place before the click that opens the chooser.
    platform.answerNextChooser({root / "Reports"});
    QTest::mouseClick(child<QPushButton>(*page, "saveReportButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>(*page, "reportStatus")->isVisible(); }));
    // Saving changes the view model and so refreshes the page; rebuilding the list at that point
    // would throw the user back to the first row.
    EXPECT_EQ(scrollBar->value(), scrolled);
    EXPECT_EQ(rowsOf(*page, "failedFiles").size(), 500);

    // Lets background work such as the report end first, so that a task still holding the result
    // cannot be the reason it stays alive.
    ASSERT_TRUE(tasks.finishAll(std::chrono::seconds(10)));
    // A weak pointer watches the result without owning it. Kept as a shared pointer, it would hold
    // the result itself and expired() could not turn true.
    const std::weak_ptr<const DITKit::OffloadResult> result = viewModelOf(*screen)->result();
    // The view model must still own the result at this point; if it were already gone, the check
    // after the click would prove nothing.
    ASSERT_FALSE(result.expired());
    QTest::mouseClick(screen->topBarButton(), Qt::LeftButton);
    EXPECT_EQ(stage(*screen), Stage::setup);
    EXPECT_TRUE(result.expired()) << "neither the page nor its list keeps the old result";
    // The same list object lives on with the page, so it must show no rows once the result they
    // were made from is gone.
    EXPECT_TRUE(rowsOf(*page, "failedFiles").isEmpty());
}

TEST_F(OffloadResultTest, TheReportStatusStandsBesideItsButton) {
    auto screen = finish({"one drive", {"Shuttle A"}, [](const auto& request) {
                              return verifiedResult(request, clips(3));
                          }});
    auto* page = resultPageOf(*screen);
    platform.answerNextChooser({root / "Reports"});
    QTest::mouseClick(child<QPushButton>(*page, "saveReportButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>(*page, "reportStatus")->isVisible(); }));
    // The 2 files are the PDF and the CSV of one report, and the folder is given by its last name
    // only. A single reveal is made for the pair, with the PDF first.
    EXPECT_EQ(child<QLabel>(*page, "reportStatus")->text(), "Saved 2 file(s) to Reports.");
    EXPECT_EQ(textColor(child<QLabel>(*page, "reportStatus")), themeColor(ColorRole::secondary));
    ASSERT_EQ(platform.revealed.size(), 1u);
    EXPECT_EQ(platform.revealed[0].at(0).extension(), ".pdf");

    // A report that cannot be written says why, as a failure.
    TestSupport::writeFile(root / "file", "x");
    // A regular file stands where a parent folder is needed, so the folder cannot be made. Unlike
    // a folder without write permission, this fails for root too.
    platform.answerNextChooser({root / "file" / "Reports"});
    QTest::mouseClick(child<QPushButton>(*page, "saveReportButton"), Qt::LeftButton);
    // The label is still visible from the first save, so waiting for it to show would end at once
    // with the old text. The wait is for the new text instead.
    ASSERT_TRUE(waitUntil([&] {
        return child<QLabel>(*page, "reportStatus")->text().startsWith("Could not write");
    }));
    EXPECT_EQ(child<QLabel>(*page, "reportStatus")->text(),
              "Could not write report: Not a directory: " + pathText(root / "file" / "Reports"));
    EXPECT_EQ(textColor(child<QLabel>(*page, "reportStatus")), themeColor(ColorRole::red));
}

TEST_F(OffloadResultTest, ALongBackupProblemWrapsAndThePageStaysWithinTheWindow) {
    // Four of these nested give 4 × 40 + 3 = 163 characters without a space. A label that breaks
    // lines only at spaces would force the page wider than the window.
    const std::string folder(40, 'x');
    auto screen = finish(
        {"a drive with a long problem", {"Shuttle A", "Shuttle B"}, [&](const auto& request) {
             auto result = verifiedResult(request, clips(2));
             result.destinationOutcomes[1].problem =
                 "The hash list could not be written to " +
                 (root / folder / folder / folder / folder).string() + ": No space left on device";
             return result;
         }});
    // A fixed size makes the width check independent of the size the screen starts with.
    screen->resize(960, 760);
    auto* page = resultPageOf(*screen);
    ASSERT_EQ(linesOf(*page, "backupProblems").size(), 1);
    auto* scroller = screen->findChild<QScrollArea*>();
    // Lets the event loop handle the pending resize and layout events, so that the positions read
    // below are up to date.
    QTest::qWait(0);
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling";
    auto* save = child<QPushButton>(*page, "saveReportButton");
    // Takes the button's right edge in the viewport's coordinates; a value above the viewport's
    // width would mean that part of the button is cut off.
    EXPECT_LE(save->mapTo(scroller->viewport(), QPoint(save->width(), 0)).x(),
              scroller->viewport()->width())
        << "Save Report stays in view";
}

TEST_F(OffloadResultTest, ACancelledRunSaysItWasCancelled) {
    // finish() is no use here because it ends the run itself. This run gets neither a result nor
    // an error from the test, so the cancel button is what ends it.
    auto screen = makeScreen();
    chooseCard(*screen, makeCard());
    addDrive(*screen, root / "Shuttle A");
    QTest::mouseClick(child<QPushButton>(*setupPageOf(*screen), "startButton"), Qt::LeftButton);
    // Cancelling is tried only after the engine has been given its request, so it meets a run that
    // is under way.
    ASSERT_TRUE(waitUntil([&] { return !script.requests().empty(); }));
    QTest::mouseClick(child<QPushButton>(*progressPageOf(*screen), "cancelButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stage(*screen) == Stage::finished; }));
    auto* page = resultPageOf(*screen);
    EXPECT_EQ(child<Card>(*page, "failurePanel")->title(), "Offload Cancelled");
    EXPECT_EQ(child<QLabel>(*page, "failureText")->text(), "Offload cancelled.");
}

TEST_F(OffloadResultTest, TheEraseStatusTakesThePlaceOfTheButtonInGreenOrRed) {
    // One outcome of the format tool and the start and colour of the line it must lead to.
    struct Row {
        const char* what;
        bool formatFails;
        QString statusStart;
        ColorRole color;
    };
    const Row rows[]{
        {"the format tool fails", true, "✗ mkfs.exfat failed (1): ", ColorRole::red},
        {"erased through the disk tools", false, "✓ Card formatted as “A001_2025-0”.\n",
         ColorRole::green},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row works in a numbered folder of its own, "1" and then "2", so the card and copies
        // of one row are not found by the next. The folder is made first because canonical()
        // throws on a path that does not exist.
        fs::create_directories(root / std::to_string(++index));
        const auto folder = fs::canonical(root / std::to_string(index));
        FakeCardVolume volume(folder);
        if (!volume.ready()) {
            GTEST_SKIP() << "block device nodes cannot be made here (not root)";
        }
        if (row.formatFails) {
            // The 1 is the tool's exit code and returns in the status as "failed (1)".
            volume.setFormatOutcome(1, "exFAT format fail!");
        }
        TestSupport::writeFile(volume.card() / "CLIPS/C0001.mov", "picture");
        // Only the formatter is replaced. The clip is really copied and verified, and just the
        // erase goes to the fake volume.
        OffloadViewModel::Engine engine;
        engine.formatter = volume.formatter();
        auto screen = makeScreen(engine);
        chooseCard(*screen, volume.card());
        addDrive(*screen, folder / "Shuttle A");
        // The gate asks for at least 2 verified copies, so with one drive the erase would stay
        // locked.
        addDrive(*screen, folder / "Shuttle B");
        // An exFAT volume label holds at most 11 characters, so this name is cut:
        // "A001_2025-05-01" becomes "A001_2025-0", the label the success line must name.
        viewModelOf(*screen)->setReelName("A001_2025-05-01");
        QTest::mouseClick(child<QPushButton>(*setupPageOf(*screen), "startButton"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return stage(*screen) == Stage::finished; }));
        auto* page = resultPageOf(*screen);
        ASSERT_TRUE(child<QPushButton>(*page, "formatButton")->isVisible())
            << child<QLabel>(*page, "gateReason")->text().toStdString()
            << child<QLabel>(*page, "failureText")->text().toStdString();

        QTest::mouseClick(child<QPushButton>(*page, "formatButton"), Qt::LeftButton);
        auto* sheet = formatSheetOf(*screen);
        ASSERT_TRUE(sheet->isVisible());
        QTest::keyClicks(child<QLineEdit>(*sheet, "confirmationField"), "ERASE");
        // The button needs both the word and the erase layer's answer, and the answer may come
        // after the last key.
        ASSERT_TRUE(waitUntil([&] {
            return child<QPushButton>(*sheet, "eraseButton")->isEnabled();
        })) << "once the erase layer has answered";
        QTest::mouseClick(child<QPushButton>(*sheet, "eraseButton"), Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        // No wait stands between the click and these checks, so they see the page during the
        // erase: the button keeps its place and the status line does not show yet.
        EXPECT_TRUE(viewModelOf(*screen)->isFormatting());
        EXPECT_FALSE(screen->topBarButton()->isEnabled())
            << "no new offload while the card is erased";
        EXPECT_TRUE(child<QPushButton>(*page, "formatButton")->isVisible());
        EXPECT_FALSE(child<QLabel>(*page, "formatStatus")->isVisible());

        ASSERT_TRUE(waitUntil([&] { return !viewModelOf(*screen)->isFormatting(); }));
        EXPECT_TRUE(screen->topBarButton()->isEnabled());
        EXPECT_TRUE(child<QLabel>(*page, "formatStatus")->isVisible());
        EXPECT_TRUE(child<QLabel>(*page, "formatStatus")->text().startsWith(row.statusStart))
            << child<QLabel>(*page, "formatStatus")->text().toStdString();
        EXPECT_EQ(textColor(child<QLabel>(*page, "formatStatus")), themeColor(row.color));
        // This holds for the failed attempt as well as for the successful one. The lock stays away
        // too, so the status line alone tells what became of the card.
        EXPECT_FALSE(child<QPushButton>(*page, "formatButton")->isVisible())
            << "one attempt per run";
        EXPECT_FALSE(child<SymbolLabel>(*page, "lockLabel")->isVisible());
    }
}

TEST_F(OffloadResultTest, ACopyThatCannotBeReadBackIsListedAndLocksTheErase) {
    // One clip at the card's top level: its copies lie directly in the reel folders.
    const auto card = root / "A001";
    // 1 << 20 is 1048576 bytes. The hook is given the same size as the clip, so the two have to
    // change together.
    constexpr std::size_t size = 1 << 20;
    TestSupport::writeFile(card / "C0001.mov", TestSupport::patternBytes(size));
    const auto first = fs::canonical(root.path()) / "Shuttle A";
    const auto second = fs::canonical(root.path()) / "Shuttle B";
    // The reel folder has to exist before the hook is set up, since fanotify can only mark a path
    // that is there. It is the folder the reel name A001 leads the copy into.
    fs::create_directories(second / "A001");
    // The second copy's read-back is refused its open, as a drive that has
    // gone bad refuses it.
    FileOpenHook hook(
        second / "A001", second / "A001/C0001.mov", size, [] {}, FileOpenHook::Open::refused);
    if (!hook.isWatching()) {
        GTEST_SKIP() << "no fanotify permission events here (not root)";
    }

    const auto screen = offloadWithTheRealEngine(card, {first, second});
    // One unreadable copy must not end the run as a failure: it finishes with a result in which
    // that copy is marked.
    ASSERT_EQ(stage(*screen), Stage::finished);
    // Shows that the hook really stepped in, so the failure listed below is the refused open and
    // not some other trouble.
    EXPECT_TRUE(hook.hasFired());

    auto* page = resultPageOf(*screen);
    ASSERT_TRUE(child<Card>(*page, "verificationPanel")->isVisible())
        << child<QLabel>(*page, "failureText")->text().toStdString();
    EXPECT_EQ(child<Card>(*page, "verificationPanel")->title(), "Verification Problems");
    // Exactly one row is expected: the copy on the first drive was read back as usual and must not
    // be listed.
    EXPECT_EQ(rowsOf(*page, "failedFiles"),
              QStringList{"C0001.mov \u2014 On " + pathText(second) +
                          ": Failed reading C0001.mov: could not open"});
    EXPECT_EQ(child<QLabel>(*page, "gateReason")->text(),
              "1 file(s) failed verification \u2014 DO NOT format.");
    EXPECT_TRUE(child<SymbolLabel>(*page, "lockLabel")->isVisible());
    // Index 1 is the second drive, in the order the drives were added. The reference stays valid
    // because the view model holds the result until a new offload starts.
    const auto& copy = viewModelOf(*screen)->result()->files.at(0).destinations.at(1);
    // An empty readBack with an error tells an unreadable copy from one that was read and differs,
    // which would carry a hash here.
    EXPECT_FALSE(copy.readBack);
    EXPECT_EQ(copy.error, "Failed reading C0001.mov: could not open");
}

// An interrupted offload of another card under this reel name left its
// files in one reel folder: the page names them, beside a verified result.
TEST_F(OffloadResultTest, TheFilesOfAnotherCardInAReelFolderAreNamed) {
    const auto card = root / "A001";
    TestSupport::writeFile(card / "C0001.mov", "frames");
    const auto first = fs::canonical(root.path()) / "Shuttle A";
    const auto second = fs::canonical(root.path()) / "Shuttle B";
    TestSupport::writeFile(first / "A001/C0099.mov", "another card's clip");
    // The second drive starts without a reel folder, so only the first one can give rise to a
    // note.
    fs::create_directories(second);

    const auto screen = offloadWithTheRealEngine(card, {first, second});
    ASSERT_EQ(stage(*screen), Stage::finished);

    auto* page = resultPageOf(*screen);
    // The foreign clip is no failure of this run: the title still says verified, and the file is
    // named in a section of its own.
    EXPECT_EQ(child<Card>(*page, "verificationPanel")->title(), "All Files Verified");
    EXPECT_TRUE(child<QLabel>(*page, "reelFolderNotesHeading")->isVisible());
    EXPECT_EQ(child<QLabel>(*page, "reelFolderNotesHeading")->text(), "Not on this card:");
    // A single line is expected, with the drive, the number of foreign files and their name.
    // C0001.mov lies in the same folder but belongs to this card, so it is not counted.
    EXPECT_EQ(
        linesOf(*page, "reelFolderNotes"),
        QStringList{QString::fromStdString("The reel folder on " + first.string() +
                                           " holds 1 file that is not on this card: C0099.mov.")});
}

} // namespace
} // namespace brenlo_app
