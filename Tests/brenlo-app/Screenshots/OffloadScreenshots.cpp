// The Offload mode in the states worth looking at: setup with one drive (and
// with a reel name the engine refuses), a run in progress, the result with
// the erase offered and locked, and the erase sheet with the word typed.
#include "FakeCardVolume.h"
#include "OffloadScreenParts.h"
#include "ScreenshotStates.h"
#include "ScriptedOffload.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Widgets/ContentView.h"
#include "brenlo-app/Widgets/Offload/FormatSheet.h"
#include "brenlo-app/Widgets/Offload/OffloadScreen.h"

#include <QLineEdit>

#include <memory>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using DITKit::OffloadProgress;

/// A day's ARRI card: 412 clips, 1.5 GB.
std::vector<DITKit::MediaFile> cardClips() {
    std::vector<DITKit::MediaFile> clips;
    for (int index = 1; index <= 412; ++index) {
        auto number = QString::number(index).rightJustified(3, '0').toStdString();
        clips.push_back({"A001R1AB/A001C" + number + "_250501_R1AB.mxf", 3909107, std::nullopt});
    }
    return clips;
}

/// The card's scan as the scripted scanner answers it.
DITKit::SourceScanner::ScanResult cardScan() {
    return {{}, cardClips(), DITKit::CameraFormat::arri, {}};
}

struct Story {
    OffloadScreen* screen;
    ScriptedOffload& script;
    DITKit::OffloadRequest request;
};

/// An Offload screen with the card chosen and scanned and `drives` added,
/// the reel named; the gate sees each drive folder as a drive of its own.
Story setUp(ScreenshotContext& context, const fs::path& card, const std::vector<fs::path>& drives,
            std::optional<DITKit::CardFormatter> formatter = std::nullopt) {
    auto* script = new Kept<ScriptedOffload>;
    script->value.answerScans(cardScan());
    auto* screen = new OffloadScreen(context.app(),
                                     script->value.engine(formatter.value_or(DITKit::CardFormatter(
                                         FakeCardVolume::drivesOnly(card.parent_path(), card)))));
    script->setParent(screen);
    auto* viewModel = viewModelOf(*screen);
    context.platform.answerNextChooser({card});
    viewModel->chooseSource();
    settle(context);
    for (const auto& drive : drives) {
        context.platform.answerNextChooser({drive});
        viewModel->addDestination();
    }
    viewModel->setReelName("A001_2025-05-01");
    return {screen, script->value,
            DITKit::OffloadRequest{card, drives, viewModel->algorithm(), "A001_2025-05-01"}};
}

/// The story run to its result page.
OffloadScreen* finished(ScreenshotContext& context, Story story, DITKit::OffloadResult result) {
    story.script.finish(std::move(result));
    viewModelOf(*story.screen)->start();
    settle(context);
    return story.screen;
}

const fs::path card = "/media/dit/A001";
const fs::path shuttleA = "/media/dit/Shuttle A";
const fs::path shuttleB = "/media/dit/Shuttle B";

QWidget* setupPage(ScreenshotContext& context) {
    return setUp(context, card, {shuttleA}).screen;
}

/// Start held back by a reel name the engine refuses, in the window at its
/// least size.
QWidget* setupBlocked(ScreenshotContext& context) {
    return new ContentView(context.app(), [&context](AppMode mode, const AppContext& app) {
        if (mode != AppMode::offload) {
            return makeModeScreen(mode, app);
        }
        auto* screen = setUp(context, card, {shuttleA, shuttleB}).screen;
        viewModelOf(*screen)->setReelName("A001/../Day 2");
        return static_cast<ScreenFrame*>(screen);
    });
}

QWidget* runningPage(ScreenshotContext& context) {
    auto story = setUp(context, card, {shuttleA, shuttleB});
    auto* viewModel = viewModelOf(*story.screen);
    story.script.report(OffloadProgress{OffloadProgress::Phase::copying,
                                        "A001R1AB/A001C158_250501_R1AB.mxf", 157, 412,
                                        157 * 3909107LL, 412 * 3909107LL});
    viewModel->start();
    context.isReady = [viewModel] {
        return viewModel->progress().has_value();
    };
    return story.screen;
}

/// A card that the erase would take: a folder holding the day's clips (as
/// sparse files) that a stand-in mount table names as a block device's mount
/// point (made as root), kept as long as `owner`.
const FakeCardVolume& mountedCard(QObject* owner) {
    auto* folder = new Kept<TestSupport::TemporaryFolder>;
    auto* volume = new Kept<std::unique_ptr<FakeCardVolume>>;
    volume->value = std::make_unique<FakeCardVolume>(folder->value.path());
    for (const auto& clip : cardClips()) {
        const auto path = volume->value->card() / clip.relativePath;
        TestSupport::writeFile(path, "");
        fs::resize_file(path, static_cast<std::uintmax_t>(clip.size));
    }
    folder->setParent(owner);
    volume->setParent(owner);
    return *volume->value;
}

/// The story of a mounted card's offload run to its result page.
Story finishedOnMountedCard(ScreenshotContext& context, QObject* owner) {
    const auto& volume = mountedCard(owner);
    const auto root = volume.card().parent_path();
    auto story =
        setUp(context, volume.card(), {root / "Shuttle A", root / "Shuttle B"}, volume.formatter());
    finished(context, story, verifiedResult(story.request, cardClips()));
    return story;
}

QWidget* finishedEligible(ScreenshotContext& context) {
    auto* owner = new QObject;
    auto* screen = finishedOnMountedCard(context, owner).screen;
    owner->setParent(screen);
    return screen;
}

QWidget* finishedLocked(ScreenshotContext& context) {
    auto story = setUp(context, card, {shuttleA, shuttleB});
    auto result = verifiedResult(story.request, cardClips());
    spoilCopy(result, "A001R1AB/A001C007_250501_R1AB.mxf", 1, "9ab3c1d27e05f466");
    spoilCopy(result, "A001R1AB/A001C233_250501_R1AB.mxf", 0, std::nullopt);
    return finished(context, story, std::move(result));
}

/// The sheet over a card that the erase would take, the word typed.
QWidget* eraseSheet(ScreenshotContext& context) {
    auto* owner = new QObject;
    auto story = finishedOnMountedCard(context, owner);
    auto* sheet = new FormatSheet(viewModelOf(*story.screen));
    story.screen->setParent(sheet);
    story.screen->hide();
    owner->setParent(sheet);
    sheet->present();
    settle(context);
    child<QLineEdit>(*sheet, "confirmationField")->setText("ERASE");
    return sheet;
}

} // namespace

std::vector<ScreenshotState> offloadScreenshotStates() {
    return {
        {"offload-setup", {960, 760}, setupPage},
        {"offload-setup-blocked", {760, 580}, setupBlocked},
        {"offload-running", {960, 500}, runningPage},
        {"offload-finished-eligible", {960, 560}, finishedEligible},
        {"offload-finished-locked", {960, 640}, finishedLocked},
        {"offload-erase-sheet", {460, 320}, eraseSheet},
    };
}

} // namespace brenlo_app
