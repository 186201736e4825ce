// The Transcode mode in the states worth looking at: setup without ffmpeg
// (the notice, the preview), setup ready to start with a LUT and a size, a
// batch in progress, and a batch that ended with a failed clip and its
// report saved.
#include "DITKit/Reports/Report.h"
#include "DITKit/Transcode/TranscodeError.h"
#include "ScreenshotStates.h"
#include "ScriptedTranscoder.h"
#include "WidgetLookup.h"
#include "brenlo-app/Widgets/Transcode/TranscodeScreen.h"

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;

const fs::path cards = "/media/dit/Day 03/A001";
const fs::path dailies = "/media/dit/RAID/Marrowdene/Dailies/Day 03";

// The lookup goes by the string "viewModel", which has to match the name the screen gives that
// object.
TranscodeViewModel* viewModelOf(const TranscodeScreen& screen) {
    return child<TranscodeViewModel>(screen, "viewModel");
}

/// A Transcode screen with three clips and the output folder chosen.
TranscodeScreen* setUp(ScreenshotContext& context, bool ffmpegAvailable,
                       ScriptedTranscoder** script = nullptr) {
    // The script is parented to the screen below, so it lives as long as the screen does, and so
    // does the pointer handed out through `script`.
    auto* kept = new Kept<ScriptedTranscoder>;
    auto engine = kept->value.engine(ffmpegAvailable);
    // The report is pictured by its status line; no file is written.
    engine.writeReport = [](const DITKit::Report& report, const fs::path& folder) {
        return std::vector<fs::path>{folder / (report.fileBase() + ".pdf"),
                                     folder / (report.fileBase() + ".csv")};
    };
    auto* screen = new TranscodeScreen(context.app(), engine);
    kept->setParent(screen);
    if (script != nullptr) {
        *script = &kept->value;
    }
    auto* viewModel = viewModelOf(*screen);
    // Each answer is queued just before the call that opens its chooser: the fake platform answers
    // in queue order, and with an empty queue the chooser counts as cancelled and no clip or
    // folder would be set.
    context.platform.answerNextChooser({cards / "A001C003_250501_R1AB.mxf",
                                        cards / "A001C004_250501_R1AB.mxf",
                                        cards / "A001C005_250501_R1AB.mxf"});
    viewModel->addInputs();
    context.platform.answerNextChooser({dailies});
    viewModel->chooseOutput();
    return screen;
}

QWidget* setupWithoutFFmpeg(ScreenshotContext& context) {
    return setUp(context, false);
}

QWidget* setupWithLook(ScreenshotContext& context) {
    auto* screen = setUp(context, true);
    context.platform.answerNextChooser({"/media/dit/LUTs/Marrowdene Show LUT.cube"});
    viewModelOf(*screen)->chooseLUT();
    viewModelOf(*screen)->setScaleLongEdge(1920);
    return screen;
}

QWidget* running(ScreenshotContext& context) {
    ScriptedTranscoder* script = nullptr;
    auto* screen = setUp(context, true, &script);
    auto* viewModel = viewModelOf(*screen);
    script->finish(dailies / "A001C003_250501_R1AB.mov");
    script->report({0.427, 4.27, 10, 23.6, "1.53x"});
    viewModel->start();
    // This replaces render()'s usual wait for the number of running tasks to drop to 0, because
    // the picture is wanted in the middle of the batch.
    context.isReady = [viewModel] {
        return viewModel->currentIndex() == 1 && viewModel->progress();
    };
    return screen;
}

// One outcome is scripted per clip, in the order the clips were added: done, failed, done. The
// first settle() lets the batch end before the report is saved, the second lets the result of the
// save reach the status line.
QWidget* finishedWithErrors(ScreenshotContext& context) {
    ScriptedTranscoder* script = nullptr;
    auto* screen = setUp(context, true, &script);
    script->finish(dailies / "A001C003_250501_R1AB.mov");
    script->fail(
        DITKit::TranscodeError::ffmpegFailed(1, "[mxf @ 0x55d0c8a1e2c0] IndexSID 0 not found\n" +
                                                    (cards / "A001C004_250501_R1AB.mxf").string() +
                                                    ": Invalid data found when processing input")
            .what());
    script->finish(dailies / "A001C005_250501_R1AB 2.mov");
    viewModelOf(*screen)->start();
    settle(context);
    context.platform.answerNextChooser({"/media/dit/RAID/Marrowdene/Reports"});
    viewModelOf(*screen)->saveReport();
    settle(context);
    return screen;
}

} // namespace

// The name is what the command line takes and the base of the PNG's name in an --all run; the size
// is what render() gives the widget before it is shown.
std::vector<ScreenshotState> transcodeScreenshotStates() {
    return {
        {"transcode-setup-without-ffmpeg", {960, 1000}, setupWithoutFFmpeg},
        {"transcode-setup-look", {960, 1000}, setupWithLook},
        {"transcode-running", {960, 420}, running},
        {"transcode-finished-with-errors", {960, 480}, finishedWithErrors},
    };
}

} // namespace brenlo_app
