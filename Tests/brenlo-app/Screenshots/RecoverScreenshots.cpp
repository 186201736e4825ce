// The Recover mode in the states worth looking at: setup, the diagnosis of a
// card with damaged clips, a repair run under way, the recovered clips, and
// the card-image section with its findings and after carving.
#include "ScreenshotStates.h"
#include "WidgetLookup.h"
#include "brenlo-app/Widgets/Recover/RecoverScreen.h"

#include <QCoreApplication>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <memory>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using DITKit::ClipDiagnosis;
using DITKit::ClipReport;
using DITKit::FindingKind;
using DITKit::RepairOutcome;
using Finding = RecoverViewModel::Finding;

const fs::path card = "/media/dit/A002";
const fs::path output = "/media/dit/Shuttle A/Recovered";
const fs::path image = "/home/dit/card.img";

// Five clips with five different diagnoses share one picture. The sizes agree with them: the
// truncated clip has 734003200 of its 1073741824 bytes, and the WAV file's 96000044 bytes are a
// 44-byte header plus 96000000 bytes of audio.
DITKit::RecoveryScan cardScan() {
    return {{
        {card / "A002C001_250502_R2CD.mov", 2147483648, ClipDiagnosis::healthy()},
        {card / "A002C002_250502_R2CD.mov", 1879048192, ClipDiagnosis::missingIndex(1879000000)},
        {card / "A002C003_250502_R2CD.mov", 734003200,
         ClipDiagnosis::truncated(1073741824, 734003200)},
        {card / "A002C004_250502_R2CD.mov", 0, ClipDiagnosis::unreadable("empty file")},
        {card / "SOUND/T012.wav", 96000044, ClipDiagnosis::staleWAVSizes(0, 96000000)},
    }};
}

// The findings lie end to end: 4194304 + 2147483648 = 2151677952, where the second begins, and
// that plus 1203765248 gives 3355443200 for the third. A changed size moves the ones after it and
// the total in scanImage.
std::vector<Finding> imageFindings() {
    return {{FindingKind::movie, 4194304, 2147483648, true},
            {FindingKind::movie, 2151677952, 1203765248, false},
            {FindingKind::wave, 3355443200, 96000044, false}};
}

// Picks the outcome by diagnosis alone, with fixed file names and messages that fit the clips of
// cardScan. A second clip with the same diagnosis would get the same output path.
RepairOutcome repaired(const ClipReport& clip) {
    switch (clip.diagnosis.kind()) {
    case ClipDiagnosis::Case::missingIndex:
        // The figures match at 25 frames per second: 1412 / 25 = 56.48, shown as 56.5.
        return {clip.url, output / "A002C002_250502_R2CD_recovered.mov", true, "moov rebuild",
                "recovered 1412 frames (56.5s video, 56.5s audio)"};
    case ClipDiagnosis::Case::truncated:
        return {clip.url, std::nullopt, false, "repair",
                "I/O failed: remux failed: [mov,mp4,m4a,3gp,3g2,mj2 @ 0x55d] moov atom not found"};
    default:
        return {clip.url, output / "T012_repaired.wav", true, "WAV size fix",
                "1000.0s of audio recovered"};
    }
}

/// Keeps a repair run held at its second clip while the picture is taken.
struct Hold : QObject {
    // Shared with the repair function, whose copy keeps the flag valid after this object is gone.
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    ~Hold() override { *released = true; }
};

RecoverViewModel::Engine engine(std::shared_ptr<std::atomic<bool>> held = nullptr) {
    RecoverViewModel::Engine parts;
    parts.scan = [](const fs::path&) {
        return cardScan();
    };
    // Without a flag no clip waits. With one, the missingIndex clip passes and every other kind
    // waits, which keeps the count of finished clips at 1 for repairing.
    parts.repair = [held](const ClipReport& clip, const std::optional<fs::path>&, const fs::path&) {
        if (held && clip.diagnosis.kind() != ClipDiagnosis::Case::missingIndex) {
            // The wait ends after three seconds even if the flag is never set.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!*held && std::chrono::steady_clock::now() < until) {
                QThread::msleep(10);
            }
        }
        return repaired(clip);
    };
    parts.scanImage = [](const fs::path&, const auto& progress) {
        // Reports the end of the image at once: 3355443200 + 96000044 = 3451443244 bytes, with 3
        // findings.
        progress({3451443244, 3451443244, 3});
        return imageFindings();
    };
    parts.extract = [](const Finding& finding, const fs::path& from, const fs::path&,
                       const std::optional<fs::path>&, int index) {
        // Waves are told apart first because theirs is marked incomplete and would otherwise get
        // the movie rebuild outcome below.
        if (finding.kind == FindingKind::wave) {
            return RepairOutcome{from, output / "carved_003_repaired.wav", true,
                                 "carve + WAV size fix",
                                 finding.label() + " \u2014 1000.0s of audio recovered"};
        }
        if (finding.complete) {
            return RepairOutcome{from, output / ("carved_00" + std::to_string(index) + ".mov"),
                                 true, "carve", finding.label() + " \u2014 intact"};
        }
        return RepairOutcome{from, output / "carved_002_recovered.mov", true,
                             "carve + moov rebuild",
                             finding.label() + " \u2014 recovered 960 frames (38.4s video, 38.4s "
                                               "audio)"};
    };
    return parts;
}

// Each chooser answer is queued just before the call that asks for it, and settle lets the scan
// finish before the output folder is chosen.
RecoverScreen* scanned(ScreenshotContext& context, RecoverViewModel::Engine parts) {
    auto* screen = new RecoverScreen(context.app(), std::move(parts));
    auto* viewModel = child<RecoverViewModel>(*screen, "viewModel");
    context.platform.answerNextChooser({card});
    viewModel->chooseCard();
    viewModel->runScan();
    settle(context);
    context.platform.answerNextChooser({output});
    viewModel->chooseOutput();
    return screen;
}

QWidget* setup(ScreenshotContext& context) {
    auto* screen = new RecoverScreen(context.app(), engine());
    context.platform.answerNextChooser({card});
    child<RecoverViewModel>(*screen, "viewModel")->chooseCard();
    // The button is found by object name, which has to match the one the screen gives it.
    screen->findChild<QToolButton*>("imagingStepsToggle")->setChecked(true);
    return screen;
}

QWidget* results(ScreenshotContext& context) {
    return scanned(context, engine());
}

// The hold comes first because the engine needs its flag. It gets the screen as parent once there
// is one, so deleting the screen releases the run.
QWidget* repairing(ScreenshotContext& context) {
    auto* hold = new Hold;
    auto* screen = scanned(context, engine(hold->released));
    hold->setParent(screen);
    auto* viewModel = child<RecoverViewModel>(*screen, "viewModel");
    viewModel->runRepair();
    // Calling settle here would wait for the held run to end, so readiness is judged by the first
    // finished clip instead.
    context.isReady = [viewModel] {
        return viewModel->repairDone() == 1;
    };
    return screen;
}

QWidget* recovered(ScreenshotContext& context) {
    auto* screen = scanned(context, engine());
    child<RecoverViewModel>(*screen, "viewModel")->runRepair();
    settle(context);
    return screen;
}

// No card is chosen on this road, only the output folder and the image; settle brings in the
// findings that carveFound shows and carveDone extracts.
RecoverScreen* imageScanned(ScreenshotContext& context) {
    auto* screen = new RecoverScreen(context.app(), engine());
    auto* viewModel = child<RecoverViewModel>(*screen, "viewModel");
    context.platform.answerNextChooser({output});
    viewModel->chooseOutput();
    context.platform.answerNextChooser({image});
    viewModel->chooseImage();
    viewModel->scanImage();
    settle(context);
    return screen;
}

QWidget* carveFound(ScreenshotContext& context) {
    return imageScanned(context);
}

QWidget* carveDone(ScreenshotContext& context) {
    auto* screen = imageScanned(context);
    child<RecoverViewModel>(*screen, "viewModel")->extractAll();
    settle(context);
    return screen;
}

} // namespace

std::vector<ScreenshotState> recoverScreenshotStates() {
    return {
        {"recover-setup", {960, 620}, setup},
        {"recover-results", {960, 900}, results},
        {"recover-repairing", {960, 980}, repairing},
        {"recover-recovered", {960, 1100}, recovered},
        {"recover-carve-found", {960, 640}, carveFound},
        {"recover-carve-done", {960, 760}, carveDone},
    };
}

} // namespace brenlo_app
