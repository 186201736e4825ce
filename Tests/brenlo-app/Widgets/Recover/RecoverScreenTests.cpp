/*
 * Runs the Recover screen against engines made of lambdas, so scans, repairs and failures are
 * scripted and no real card or image is read. Each test builds an engine, gives it to a local
 * screen, queues the next chooser answer and calls the view model or clicks a button. Work runs
 * through BackgroundTasks, so tests wait for a stage of the view model before they read rows,
 * labels or buttons.
 */
#include "FakePlatformServices.h"
#include "RowListLookup.h"
#include "TestSupport/TestSupport.h"
#include "WidgetLookup.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Recover/RecoverScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RecoverScreenTest : testing::Test {
    FakePlatformServices platform;
    BackgroundTasks tasks;

    // The screens are local to the test bodies and already gone here; this waits for remaining
    // tasks before the fixture's members are destroyed.
    void TearDown() override { EXPECT_TRUE(tasks.finishAll(10s)); }

    /// Picks `card` and scans it through the screen's button, up to its results.
    static void scan(RecoverScreen& screen, FakePlatformServices& platform, const fs::path& card) {
        auto* viewModel = child<RecoverViewModel>(screen, "viewModel");
        // The answer must be queued before chooseCard, which asks for the folder and picks up this
        // path.
        platform.answerNextChooser({card});
        viewModel->chooseCard();
        child<QPushButton>(screen, "scanForDamage")->click();
        // qWaitFor keeps the event loop running, so results can reach the screen while it waits. A
        // failed assertion only leaves this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return viewModel->stage() == RecoverViewModel::Stage::results; }, 20000));
    }
};

/// The texts of each line named `name`, its labels joined by " | ".
QStringList linesNamed(const QWidget& screen, const char* name) {
    QStringList lines;
    for (const auto* line : screen.findChildren<QWidget*>(name)) {
        QStringList texts;
        for (const auto* label : line->findChildren<QLabel*>()) {
            // Labels without text are skipped, so an unused one leaves no stray separator in the
            // joined line.
            if (!label->text().isEmpty()) {
                texts << label->text();
            }
        }
        lines << texts.join(" | ");
    }
    return lines;
}

TEST_F(RecoverScreenTest, TheListsShowEachClipAndOutcomeAndAreNotRemadeByProgress) {
    using DITKit::ClipDiagnosis;
    RecoverViewModel::Engine engine;
    // The path is ignored and the same three clips come back: one without an index, one healthy
    // and one with stale sizes.
    engine.scan = [](const fs::path&) {
        return DITKit::RecoveryScan{{{"/card/A001.mov", 10, ClipDiagnosis::missingIndex(9)},
                                     {"/card/A002.mov", 20, ClipDiagnosis::healthy()},
                                     {"/card/T01.wav", 30, ClipDiagnosis::staleWAVSizes(0, 30)}}};
    };
    engine.repair = [](const DITKit::ClipReport& clip, const std::optional<fs::path>&,
                       const fs::path& output) {
        // The extension decides the outcome: the WAV fails and has no output file, and any other
        // clip succeeds.
        const bool wave = clip.url.extension() == ".wav";
        return DITKit::RepairOutcome{clip.url, wave ? std::nullopt : std::optional(output), !wave,
                                     wave ? "repair" : "moov rebuild",
                                     wave ? "Not a RIFF/WAVE file." : "recovered 50 frames"};
    };
    RecoverScreen screen(AppContext{platform, tasks}, engine);
    auto* viewModel = child<RecoverViewModel>(screen, "viewModel");
    ASSERT_NO_FATAL_FAILURE(scan(screen, platform, "/card"));
    EXPECT_EQ(rowsOf(screen, "reportLines"),
              (QStringList{"A001.mov  Missing index (header never closed)", "A002.mov  Healthy",
                           "T01.wav  WAV sizes stale"}));
    // The list's row model, kept so that the signal spy further down watches the very object that
    // was filled by the scan.
    const auto tones = child<RowList>(screen, "reportLines")->rows();
    EXPECT_EQ(tones->row(0).lines.at(0).leading.at(0).color, Theme::ColorRole::orange);
    EXPECT_EQ(tones->row(1).lines.at(0).trailing.at(0).color, Theme::ColorRole::green);
    auto* repair = child<QPushButton>(screen, "repair");
    // Three clips were scanned, but the healthy one is not counted for repair.
    EXPECT_EQ(repair->text(), "Repair 2 Clips");

    platform.answerNextChooser({"/out"});
    viewModel->chooseOutput();
    repair->click();
    // The stage was already results before the click, so this wait relies on the click itself
    // having moved it on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModel->stage() == RecoverViewModel::Stage::results; }, 20000));
    // A002.mov was healthy and not repaired, so it has no outcome line.
    EXPECT_EQ(linesNamed(screen, "outcomeLine"),
              (QStringList{"A001.mov | [moov rebuild] | recovered 50 frames",
                           "T01.wav | [repair] | Not a RIFF/WAVE file."}));

    // A model reset would make the view drop its selection, so a mere progress signal must not
    // cause one. The signal is sent by hand with nothing changed.
    QSignalSpy remade(tones, &QAbstractItemModel::modelReset);
    emit viewModel->changed();
    EXPECT_EQ(remade.count(), 0) << "an update with the same lines keeps the rows";
}

// The diagnosis rows are made from the scan the view model holds: "New Scan"
// lets go of it in the page and its list too.
TEST_F(RecoverScreenTest, ANewScanLetsGoOfTheDiagnosedCard) {
    RecoverViewModel::Engine engine;
    engine.scan = [](const fs::path&) {
        return DITKit::RecoveryScan{{{"/card/A001.mov", 10, DITKit::ClipDiagnosis::healthy()}}};
    };
    RecoverScreen screen(AppContext{platform, tasks}, engine);
    auto* viewModel = child<RecoverViewModel>(screen, "viewModel");
    ASSERT_NO_FATAL_FAILURE(scan(screen, platform, "/card"));
    EXPECT_EQ(rowsOf(screen, "reportLines"), QStringList{"A001.mov  Healthy"});

    // A task still running could hold the scan and keep it alive, so all must end before its
    // lifetime is tested.
    ASSERT_TRUE(tasks.finishAll(10s));
    const std::weak_ptr<const DITKit::RecoveryScan> scan = viewModel->scan();
    // Shows that the scan was alive until now; without this, a pointer that was empty from the
    // start would pass the check after the click.
    ASSERT_FALSE(scan.expired());
    screen.topBarButton()->click();
    EXPECT_EQ(viewModel->stage(), RecoverViewModel::Stage::setup);
    EXPECT_TRUE(scan.expired()) << "neither the page nor its list keeps the old scan";
    EXPECT_TRUE(rowsOf(screen, "reportLines").isEmpty());
}

TEST_F(RecoverScreenTest, AnOutputFolderOnTheCardIsShownRefusedAndRepairWaits) {
    RecoverViewModel::Engine engine;
    engine.scan = [](const fs::path&) {
        return DITKit::RecoveryScan{
            {{"/card/A001.mov", 10, DITKit::ClipDiagnosis::missingIndex(9)}}};
    };
    TestSupport::TemporaryFolder root;
    // Only the card folder is created. The output folders chosen below do not exist yet, so the
    // refusal has to work from their paths.
    fs::create_directories(root / "card");
    RecoverScreen screen(AppContext{platform, tasks}, engine);
    auto* viewModel = child<RecoverViewModel>(screen, "viewModel");
    ASSERT_NO_FATAL_FAILURE(scan(screen, platform, root / "card"));
    auto* refusal = child<SymbolLabel>(screen, "outputRefusal");
    auto* repair = child<QPushButton>(screen, "repair");
    ASSERT_TRUE(refusal && repair);

    platform.answerNextChooser({root / "card" / "recovered"});
    viewModel->chooseOutput();
    EXPECT_TRUE(refusal->isVisibleTo(&screen));
    EXPECT_TRUE(refusal->text().startsWith("The output folder lies inside the card"));
    EXPECT_EQ(refusal->color(), Theme::ColorRole::red);
    EXPECT_FALSE(repair->isEnabled());

    // A sibling of the card is accepted although both share a parent; choosing it clears the
    // refusal and enables repair again.
    platform.answerNextChooser({root / "recovered"});
    viewModel->chooseOutput();
    EXPECT_FALSE(refusal->isVisibleTo(&screen));
    EXPECT_TRUE(repair->isEnabled());
}

TEST_F(RecoverScreenTest, AnImageThatCannotBeScannedSaysWhyInsteadOfNothingFound) {
    bool fails = true;
    RecoverViewModel::Engine engine;
    // The return type is spelled out because it cannot be deduced from the empty braces below.
    // Capturing by reference lets the test switch the outcome between two scans.
    engine.scanImage = [&](const fs::path&, const auto&) -> std::vector<RecoverViewModel::Finding> {
        if (fails) {
            throw std::runtime_error("Input/output error: /home/dit/card.img");
        }
        return {};
    };
    RecoverScreen screen(AppContext{platform, tasks}, engine);
    auto* viewModel = child<RecoverViewModel>(screen, "viewModel");
    platform.answerNextChooser({"/home/dit/card.img"});
    viewModel->chooseImage();
    auto* status = child<SymbolLabel>(screen, "carveStatus");
    auto* scanImage = child<QPushButton>(screen, "scanImage");
    ASSERT_TRUE(status && scanImage);
    ASSERT_TRUE(scanImage->isEnabled());

    scanImage->click();
    // A failed scan ends in the found stage as well, so only the status text and its colour tell
    // it from one that found nothing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModel->carveStage() == RecoverViewModel::CarveStage::found; }, 20000));
    EXPECT_TRUE(status->isVisibleTo(&screen));
    EXPECT_EQ(status->text(),
              "The image could not be scanned: Input/output error: /home/dit/card.img");
    EXPECT_EQ(status->color(), Theme::ColorRole::red);

    // Changed only after the first scan has reached its final stage, so that scan is sure to have
    // seen true.
    fails = false;
    scanImage->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return viewModel->carveStage() == RecoverViewModel::CarveStage::found; }, 20000));
    // The second scan succeeds with an empty list, and its message replaces the error from the
    // first.
    EXPECT_EQ(status->text(), "No media signatures found in the image.");
    EXPECT_FALSE(child<QPushButton>(screen, "carve")->isVisibleTo(&screen));
    EXPECT_FALSE(screen.isTopBarShown()) << "the top bar waits for a folder scan";
}

} // namespace
} // namespace brenlo_app
