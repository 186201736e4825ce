/*
 * Drives TranscodeViewModel from the setup page through a running batch to the finished page and
 * its report. ScriptedTranscoder stands in for the real one: a test queues progress, success or
 * failure, and the batch takes these steps in order, clip by clip. The batch runs in the
 * background and its events arrive through the Qt event loop, so a test waits for a state before
 * it checks it or acts on it. The last two tests use the default engine with generated clips and a
 * real ffmpeg, to cover a taken name, a missing input and a quit.
 */
#include "DITKit/Transcode/TranscodeError.h"
#include "FakePlatformServices.h"
#include "QtPrinters.h"
#include "ScriptedTranscoder.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Transcode/TranscodeViewModel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <sys/wait.h>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using DITKit::TranscodePreset;
using DITKit::TranscodeProgress;
using Stage = TranscodeViewModel::Stage;
using Failure = TranscodeViewModel::Failure;

// Running batches use `tasks` and `script`, so a batch has to end before the fixture is destroyed.
struct TranscodeViewModelTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;
    ScriptedTranscoder script;

    // Ends what a test left running, and fails the test if that takes longer than 10 s.
    void TearDown() override { EXPECT_TRUE(tasks.finishAll(10s)); }

    AppContext context() { return AppContext{platform, tasks}; }

    static bool waitUntil(const std::function<bool()>& condition) {
        // Runs the event loop while waiting; without it the batch's events would not reach the
        // view model.
        return QTest::qWaitFor(condition, 20000);
    }

    /// Clips named `names` (not made) and the output folder "out", chosen.
    void setUpBatch(TranscodeViewModel& viewModel, const std::vector<std::string>& names) {
        std::vector<fs::path> clips;
        for (const auto& name : names) {
            clips.push_back(root / "cards" / name);
        }
        // Each answer is queued right before the call that opens its chooser. The clips need not
        // exist, since adding them accepts paths that are not on disk.
        platform.answerNextChooser(clips);
        viewModel.addInputs();
        platform.answerNextChooser({root / "out"});
        viewModel.chooseOutput();
    }

    static QStringList names(const std::vector<fs::path>& files) {
        QStringList list;
        for (const auto& file : files) {
            list << QString::fromStdString(file.filename().string());
        }
        return list;
    }
};

TEST_F(TranscodeViewModelTest, ANewBatchAndWhatStartNeeds) {
    TranscodeViewModel viewModel(context(), script.engine());
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    EXPECT_EQ(viewModel.preset(), TranscodePreset::proRes422HQ);
    EXPECT_FALSE(viewModel.applyLUT());
    EXPECT_FALSE(viewModel.scaleLongEdge());
    EXPECT_FALSE(viewModel.canStart());
    EXPECT_FALSE(viewModel.commandPreview());
    EXPECT_EQ(viewModel.startTitle(), "Transcode 0 clips");

    // a.mov comes twice in one answer and b.mov in two answers. Each is listed once, at the place
    // where it first appeared, and the cancelled chooser adds nothing.
    platform.answerNextChooser({root / "a.mov", root / "b.mov", root / "a.mov"});
    viewModel.addInputs();
    platform.answerNextChooser({root / "b.mov", root / "c.mov"});
    viewModel.addInputs();
    platform.cancelNextChooser();
    viewModel.addInputs();
    EXPECT_EQ(names(viewModel.inputs()), (QStringList{"a.mov", "b.mov", "c.mov"}));
    EXPECT_EQ(platform.chooserRequests.at(0),
              (ChooserRequest{ChooserRequest::Pick::files, "Add clips to transcode", {}}));
    EXPECT_EQ(viewModel.startTitle(), "Transcode 3 clips");
    EXPECT_FALSE(viewModel.canStart()) << "no output folder";

    // Takes the list down to one clip, where the title drops its plural s.
    viewModel.removeInput(root / "b.mov");
    viewModel.removeInput(root / "c.mov");
    EXPECT_EQ(viewModel.startTitle(), "Transcode 1 clip");

    platform.cancelNextChooser();
    viewModel.chooseOutput();
    EXPECT_FALSE(viewModel.outputDir());
    platform.answerNextChooser({root / "out"});
    viewModel.chooseOutput();
    EXPECT_EQ(platform.chooserRequests.back(),
              (ChooserRequest{ChooserRequest::Pick::folder, "Choose output folder", {}}));
    EXPECT_EQ(viewModel.outputDir(), root / "out");
    EXPECT_TRUE(viewModel.canStart());

    // Without ffmpeg nothing starts, yet the preview is there.
    TranscodeViewModel withoutFFmpeg(context(), script.engine(false));
    setUpBatch(withoutFFmpeg, {"A.mov"});
    EXPECT_FALSE(withoutFFmpeg.ffmpegAvailable());
    EXPECT_FALSE(withoutFFmpeg.canStart());
    EXPECT_TRUE(withoutFFmpeg.commandPreview());
    // start() checks the conditions itself and does not rely on a disabled button: the stage stays
    // at setup and no transcoder is made.
    withoutFFmpeg.start();
    EXPECT_EQ(withoutFFmpeg.stage(), Stage::setup);
    EXPECT_EQ(script.batches(), 0);
}

TEST_F(TranscodeViewModelTest, TheCommandPreviewShowsTheFirstClipsPlannedCommand) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"A001 take 1.MXF", "B.mov"});
    const auto clip = (root / "cards" / "A001 take 1.MXF").string();
    // The picture and every sound stream.
    const auto input = "ffmpeg -y -i " + QString::fromStdString(clip) + " -map 0:v:0 -map 0:a?";
    const auto out = (root / "out").string();
    // Profile 3 of prores_ks is the HQ one, which matches the preset a new view model starts with.
    // `-progress pipe:1` sends progress in a form that programs can read to standard output, and
    // `-v error` keeps standard error for errors.
    const auto tail = QString(" -c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le -c:a pcm_s16le "
                              "-progress pipe:1 -nostats -v error ");
    // Fits the picture into a square box, which limits the long edge of wide and tall pictures
    // alike: 3840x2160 becomes 1920x1080 and 2160x3840 becomes 1080x1920. Both sides stay even, as
    // yuv420p encoding needs.
    const auto scale = QString("scale=w=1920:h=1920:force_original_aspect_ratio=decrease:"
                               "force_divisible_by=2:flags=lanczos");
    // An existing file does not change the planned name shown.
    TestSupport::writeFile(root / "out" / "A001 take 1.mov", "taken");

    // The preview shows the planned name and does not look for a free one. The run does look,
    // which is why the test with real clips ends up with "a 2.mov".
    EXPECT_EQ(viewModel.commandPreview(),
              input + tail + QString::fromStdString(out) + "/A001 take 1.mov");

    const auto lut = root / "luts" / "Show LUT.cube";
    platform.answerNextChooser({lut});
    // Choosing a LUT also turns the switch on, so no setApplyLUT(true) is needed. The file is not
    // on disk here, and the preview names it all the same.
    viewModel.chooseLUT();
    viewModel.setScaleLongEdge(1920);
    // Both filters share one `-vf` chain with the LUT first, so the look is applied before the
    // picture is scaled.
    EXPECT_EQ(viewModel.commandPreview(),
              input + " -vf lut3d=file='" + QString::fromStdString(lut.string()) + "'," + scale +
                  tail + QString::fromStdString(out) + "/A001 take 1.mov");

    viewModel.setApplyLUT(false);
    viewModel.setPreset(TranscodePreset::h264Review);
    // With the LUT off the scale is the one filter left, and the review preset changes the file
    // extension to .mp4 along with the codecs.
    EXPECT_EQ(viewModel.commandPreview(),
              input + " -vf " + scale +
                  " -c:v libx264 -crf 23 -preset medium -pix_fmt yuv420p -c:a aac -b:a 192k "
                  "-progress pipe:1 -nostats -v error " +
                  QString::fromStdString(out) + "/A001 take 1.mp4");
}

TEST_F(TranscodeViewModelTest, TheLUTSwitchKeepsTheFileAndOnlyAnOnSwitchNamesIt) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"A.mov"});
    // A cancelled chooser must leave the switch off, or the batch would be held up for a LUT that
    // was not chosen.
    platform.cancelNextChooser();
    viewModel.chooseLUT();
    EXPECT_FALSE(viewModel.applyLUT());
    EXPECT_FALSE(viewModel.lutURL());

    const auto lut = root / "FilmLook.cube";
    // The file has to exist for the second batch, because start() refuses a missing LUT while the
    // switch is on.
    TestSupport::writeFile(lut, "LUT_3D_SIZE 2\n");
    platform.answerNextChooser({lut});
    viewModel.chooseLUT();
    EXPECT_EQ(platform.chooserRequests.back(),
              (ChooserRequest{ChooserRequest::Pick::file, "Choose a .cube LUT", {}}));
    EXPECT_TRUE(viewModel.applyLUT());
    EXPECT_TRUE(viewModel.commandPreview()->contains("lut3d="));

    // The path is kept while the switch is off, so turning it on again needs no new chooser.
    viewModel.setApplyLUT(false);
    EXPECT_EQ(viewModel.lutURL(), lut);
    EXPECT_FALSE(viewModel.commandPreview()->contains("lut3d="));

    // The batch's requests carry the LUT only while it is on.
    viewModel.start();
    // The step can be queued after start(), as the scripted clip waits for it.
    script.finish();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    // Keeps the inputs, the output folder and the LUT file, so the second batch needs nothing but
    // the switch.
    viewModel.reset();
    viewModel.setApplyLUT(true);
    viewModel.start();
    script.finish();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    const auto started = script.started();
    // The list spans both batches: the first request comes from the run with the switch off, the
    // second from the run with it on.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_FALSE(started[0].lut);
    EXPECT_EQ(started[1].lut, DITKit::LUT(lut));
}

TEST_F(TranscodeViewModelTest, TheLUTSwitchOnStartsOnlyWithAUsableLUT) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"A.mov"});
    EXPECT_FALSE(viewModel.lutProblem());
    // The switch can be on without a file. That state is a problem which blocks the start, so the
    // batch does not run without the LUT the user asked for.
    viewModel.setApplyLUT(true);
    EXPECT_EQ(viewModel.lutProblem(),
              "No LUT chosen: choose a .cube or .3dl file, or turn off \u201CApply a 3D "
              "LUT\u201D.");
    EXPECT_FALSE(viewModel.canStart());
    viewModel.start();
    EXPECT_EQ(viewModel.stage(), Stage::setup) << "no batch runs without its look";

    // The extension is compared without regard to case, so .CUBE is accepted, while .csp is
    // refused although the file exists.
    TestSupport::writeFile(root / "luts" / "look.CUBE", "LUT_3D_SIZE 2\n");
    TestSupport::writeFile(root / "luts" / "look.csp", "x");
    fs::create_directories(root / "luts" / "folder.cube");
    const struct {
        fs::path file;
        std::optional<QString> problem;
    } cases[]{
        {root / "luts" / "gone.cube",
         "LUT not found: " + QString::fromStdString((root / "luts" / "gone.cube").string())},
        {root / "luts" / "look.csp", "Unsupported LUT type: .csp (use .cube or .3dl)"},
        {root / "luts" / "look.CUBE", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each choice replaces the one before. The usable file comes last, so the loop also shows
        // that a problem goes away once a good file is chosen.
        platform.answerNextChooser({c.file});
        viewModel.chooseLUT();
        EXPECT_EQ(viewModel.lutProblem(), c.problem) << c.file;
        // Inputs, output and ffmpeg are in place, so the LUT alone decides whether the batch can
        // start.
        EXPECT_EQ(viewModel.canStart(), !c.problem) << c.file;
    }

    // Off, a LUT that cannot be used stands in nobody's way.
    platform.answerNextChooser({root / "luts" / "look.csp"});
    // This turns the switch on again, which is why it has to be turned off once more below.
    viewModel.chooseLUT();
    viewModel.setApplyLUT(false);
    EXPECT_FALSE(viewModel.lutProblem());
    EXPECT_TRUE(viewModel.canStart());
}

TEST_F(TranscodeViewModelTest, AFailingClipIsListedAndTheBatchGoesOn) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"a.mov", "b.mov", "c.mov"});
    viewModel.setScaleLongEdge(1280);
    viewModel.start();
    // The stage changes inside start(). No event has been delivered at this point, so the index,
    // the percentage and the badges still have their first values.
    EXPECT_EQ(viewModel.stage(), Stage::running);
    EXPECT_FALSE(viewModel.canStart());
    EXPECT_EQ(viewModel.runningClipLine(), "Clip 1 of 3: a.mov");
    EXPECT_EQ(viewModel.percentComplete(), 0);
    EXPECT_FALSE(viewModel.speedBadge());
    EXPECT_FALSE(viewModel.fpsBadge());

    // ffmpeg starts with a rate of 0 and a speed of 0: neither is shown.
    script.report({0.01, 0.04, 4, 0.0, "0x"});
    ASSERT_TRUE(waitUntil([&] { return viewModel.progress().has_value(); }));
    EXPECT_FALSE(viewModel.fpsBadge());
    EXPECT_FALSE(viewModel.speedBadge());

    // Changes during the run do not reach it.
    viewModel.setPreset(TranscodePreset::dnxhrHQ);
    // Puts the preset back to its first value. The long edge is the setting that shows the batch
    // works on its own copy: its requests carry 1280 to the end, although the view model holds no
    // long edge from here on.
    viewModel.setPreset(TranscodePreset::proRes422HQ);
    viewModel.setScaleLongEdge(std::nullopt);

    script.report({0.4995, 2, 4, std::nullopt, std::nullopt});
    // The percentage is cut, not rounded: 0.4995 gives 49. In the same way 0.999 gives 99 further
    // down, so a clip that is still running does not show 100.
    ASSERT_TRUE(waitUntil([&] { return viewModel.percentComplete() == 49; }));
    // ffmpeg's last block of a 23.976 clip stops short of its end; the
    // finished clip is whole.
    script.report({0.9896, 3.9583, 4, 23.6, "1.53x"});
    ASSERT_TRUE(waitUntil([&] { return viewModel.percentComplete() == 98; }));
    script.finish(root / "out" / "a 2.mov");
    ASSERT_TRUE(waitUntil([&] { return viewModel.completed().size() == 1; }));
    // Completion alone lifts the clip from 98 to 100, with no progress report for it. The index
    // stays on this clip until the next one reports.
    EXPECT_EQ(viewModel.percentComplete(), 100);
    EXPECT_EQ(viewModel.runningClipLine(), "Clip 1 of 3: a.mov");
    // The first progress of b.mov is what moves the page on to clip 2; its start alone does not.
    script.report({0.999, 3.996, 4, 23.6, "1.53x"});
    ASSERT_TRUE(waitUntil([&] { return viewModel.currentIndex() == 1; }));
    EXPECT_EQ(viewModel.runningClipLine(), "Clip 2 of 3: b.mov");
    EXPECT_EQ(viewModel.percentComplete(), 99);
    EXPECT_EQ(viewModel.speedBadge(), "1.53x");
    // The frame rate is rounded, unlike the percentage: 23.6 becomes 24.
    EXPECT_EQ(viewModel.fpsBadge(), "24 fps");
    EXPECT_EQ(viewModel.doneBadge(), "1 done");
    script.fail(DITKit::TranscodeError::ffmpegFailed(1, "Invalid data").what());
    // This step goes to c.mov, which starts although b.mov has just failed.
    script.finish();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));

    // The names are those of the files the transcoder returned, so the first is "a 2.mov" and not
    // the name planned from the input.
    EXPECT_EQ(names(viewModel.completed()), (QStringList{"a 2.mov", "c.mov"}));
    EXPECT_EQ(viewModel.failures(),
              (std::vector<Failure>{{"b.mov", "ffmpeg failed (1):\nInvalid data"}}));
    EXPECT_EQ(viewModel.finishedTitle(), "Completed with Errors");
    EXPECT_TRUE(viewModel.finishedWithErrors());
    EXPECT_EQ(viewModel.summaryBadge(), "2 of 3 clips \u2192 ProRes 422 HQ");
    for (const auto& request : script.started()) {
        EXPECT_EQ(request.scaleLongEdge, 1280);
        EXPECT_EQ(request.preset, TranscodePreset::proRes422HQ);
        EXPECT_EQ(request.outputDirectory, root / "out");
    }
    EXPECT_EQ(script.batches(), 1) << "one transcoder for the whole batch";
}

TEST_F(TranscodeViewModelTest, ACancelDuringAClipEndsTheBatchThere) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"a.mov", "b.mov", "c.mov"});
    viewModel.start();
    script.finish();
    // Puts b.mov into progress, so that the cancel falls inside a clip and not between two.
    script.report({0.1, 1, 10, std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return viewModel.currentIndex() == 1; }));
    viewModel.cancel();
    EXPECT_EQ(viewModel.stage(), Stage::running) << "the page waits for the batch's end";
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    EXPECT_EQ(names(viewModel.completed()), QStringList{"a.mov"});
    // The interrupted clip counts as a failure. The third clip is in neither list, so the lists
    // together hold 2 of the 3 inputs.
    EXPECT_EQ(viewModel.failures(), (std::vector<Failure>{{"b.mov", "Transcode cancelled."}}));
    EXPECT_EQ(script.started().size(), 2u) << "the third clip never starts";
    EXPECT_EQ(viewModel.summaryBadge(), "1 of 3 clips \u2192 ProRes 422 HQ");
    EXPECT_EQ(viewModel.finishedTitle(), "Transcode Cancelled");

    // The next run clears the flag first and runs normally.
    viewModel.reset();
    EXPECT_EQ(viewModel.stage(), Stage::setup);
    EXPECT_TRUE(viewModel.completed().empty());
    EXPECT_TRUE(viewModel.failures().empty());
    EXPECT_FALSE(viewModel.progress());
    // The inputs survive the reset, so the same batch can run again without a chooser.
    EXPECT_EQ(names(viewModel.inputs()), (QStringList{"a.mov", "b.mov", "c.mov"}));
    viewModel.start();
    // One step for each clip. A cancel left over from the last run would end this one before three
    // clips are completed.
    script.finish();
    script.finish();
    script.finish();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    EXPECT_EQ(viewModel.completed().size(), 3u);
    EXPECT_TRUE(viewModel.failures().empty());
    EXPECT_EQ(viewModel.finishedTitle(), "Transcode Complete");
}

TEST_F(TranscodeViewModelTest, ACancelBetweenClipsAddsNoFailure) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"a.mov", "b.mov"});
    // Holds a.mov inside its clip until the test releases it. This step ends in success even
    // though the cancel has come by then.
    std::promise<void> release;
    script.finishWhen(release.get_future().share());
    viewModel.start();
    // Without this wait the cancel could come before a.mov has begun, and nothing would be
    // completed.
    ASSERT_TRUE(waitUntil([&] { return script.started().size() == 1; }));
    // The running clip ends well after the cancel; the next never starts.
    viewModel.cancel();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    EXPECT_EQ(names(viewModel.completed()), QStringList{"a.mov"});
    EXPECT_TRUE(viewModel.failures().empty());
    EXPECT_EQ(script.started().size(), 1u);
    EXPECT_EQ(viewModel.finishedTitle(), "Transcode Cancelled") << "not complete";
    // No clip failed, but 1 of 2 were made, so a cancelled batch does not pass for a clean one.
    EXPECT_TRUE(viewModel.finishedWithErrors());
}

TEST_F(TranscodeViewModelTest, EventsApplyInOrderWithAllDoneLast) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"a.mov", "b.mov"});
    std::vector<Stage> stages;
    std::vector<std::size_t> finishedCounts;
    // Records the state at each signal as a view would read it at that moment.
    QObject::connect(&viewModel, &TranscodeViewModel::changed, [&] {
        stages.push_back(viewModel.stage());
        finishedCounts.push_back(viewModel.completed().size() + viewModel.failures().size());
    });
    viewModel.start();
    // Every step is queued at once: the events arrive in a burst.
    for (int i = 0; i < 20; ++i) {
        script.report({i / 20.0, 0, 0, std::nullopt, std::nullopt});
    }
    script.fail("first failed");
    script.finish();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), Stage::finished);
    // The finished stage is signalled once and nothing follows it. A view that reads the lists at
    // that signal has both outcomes and need not wait for more.
    EXPECT_EQ(std::count(stages.begin(), stages.end(), Stage::finished), 1);
    EXPECT_EQ(finishedCounts.back(), 2u) << "all done came after both outcomes";
    // The first clip failed before any progress of the second: index 0 stays.
    EXPECT_EQ(viewModel.currentIndex(), 0);
}

TEST_F(TranscodeViewModelTest, AFailureBeforeAnyProgressLeavesTheProgressEmpty) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"a.mov", "b.mov"});
    viewModel.start();
    script.fail("Input not found: a.mov");
    ASSERT_TRUE(waitUntil([&] { return viewModel.failures().size() == 1; }));
    EXPECT_EQ(viewModel.currentIndex(), 0);
    // A failure does not make up a progress value, so the page can be in a running batch that has
    // none.
    EXPECT_FALSE(viewModel.progress());
    // a.mov has failed, but b.mov is still waiting for its step, so reset() must do nothing.
    viewModel.reset();
    EXPECT_EQ(viewModel.stage(), Stage::running) << "no way back while the batch runs";
    script.finish();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
}

TEST_F(TranscodeViewModelTest, PresetGroupsFollowTheMenuOrder) {
    const auto groups = TranscodeViewModel::presetGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].editor, "Resolve / Premiere");
    // The lists are compared in order, so moving a preset within its group fails the test as much
    // as leaving it out.
    EXPECT_EQ(groups[0].presets, (std::vector<TranscodePreset>{TranscodePreset::proResProxy,
                                                               TranscodePreset::proRes422,
                                                               TranscodePreset::proRes422HQ}));
    EXPECT_EQ(groups[1].editor, "Avid");
    EXPECT_EQ(groups[1].presets.size(), 2u);
    EXPECT_EQ(groups[2].editor, "Review");
    EXPECT_EQ(groups[2].presets, std::vector<TranscodePreset>{TranscodePreset::h264Review});
}

TEST_F(TranscodeViewModelTest, TheSizePickerShowsTheChosenLongEdge) {
    TranscodeViewModel viewModel(context(), script.engine());
    const struct {
        std::optional<int> pixels;
        // Index into longEdgeChoices. A size that is not on the list, such as 2000, maps to 0, the
        // entry for the source's own size, so a choice of 0 does not prove that no scaling is set.
        std::size_t choice;
    } cases[] = {{std::nullopt, 0}, {3840, 1}, {1920, 2}, {1280, 3}, {2000, 0}};
    for (const auto& each : cases) {
        viewModel.setScaleLongEdge(each.pixels);
        EXPECT_EQ(viewModel.longEdgeChoice(), each.choice) << each.pixels.value_or(0);
        // Entry 0 is left out of this check because 2000 lands there too and does not equal that
        // entry's empty size.
        if (each.choice != 0) {
            EXPECT_EQ(TranscodeViewModel::longEdgeChoices[each.choice].pixels, each.pixels);
        }
    }
    EXPECT_FALSE(TranscodeViewModel::longEdgeChoices[0].pixels) << "the source's own size";
}

/// The value of a report's summary field.
std::string field(const DITKit::Report& report, const std::string& label) {
    // If a label appears twice, the first one wins.
    for (const auto& each : report.summary) {
        if (each.label == label) {
            return each.value;
        }
    }
    // Fails the test but lets it go on with an empty value, so the checks after it still report.
    ADD_FAILURE() << "no field " << label;
    return {};
}

TEST_F(TranscodeViewModelTest, TheReportNamesTheBatchAndItsStatusFollowsTheWriter) {
    std::vector<DITKit::Report> reports;
    std::vector<fs::path> folders;
    // What the fake writer returns next. The lambda refers to it, so the test can go from success
    // to failure without a new view model.
    std::vector<fs::path> answer;
    auto engine = script.engine();
    // Keeps the report and the folder it is given and writes nothing. The paths it returns decide
    // the status line and what is revealed.
    engine.writeReport = [&](const DITKit::Report& report, const fs::path& folder) {
        reports.push_back(report);
        folders.push_back(folder);
        return answer;
    };
    TranscodeViewModel viewModel(context(), engine);
    setUpBatch(viewModel, {"a.mov", "b.mov"});
    TestSupport::writeFile(root / "Show.cube", "LUT_3D_SIZE 2\n");
    platform.answerNextChooser({root / "Show.cube"});
    viewModel.chooseLUT();
    viewModel.setScaleLongEdge(1920);
    viewModel.start();
    script.finish(root / "out" / "a 2.mov");
    script.fail("ffmpeg failed (1):\nInvalid data");
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));

    // Cancelling the chooser writes nothing.
    platform.cancelNextChooser();
    viewModel.saveReport();
    EXPECT_TRUE(reports.empty());

    answer = {root / "Reports" / "Transcode_Report_ProRes_422_HQ.pdf",
              root / "Reports" / "Transcode_Report_ProRes_422_HQ.csv"};
    platform.answerNextChooser({root / "Reports"});
    viewModel.saveReport();
    EXPECT_EQ(platform.chooserRequests.back(),
              (ChooserRequest{ChooserRequest::Pick::folder, "Save Transcode Report to…", {}}));
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));
    // The 2 is the number of paths the writer returned.
    EXPECT_EQ(viewModel.reportStatus(), (StatusLine{"Saved 2 file(s) to Reports.", true}));
    ASSERT_EQ(platform.revealed.size(), 1u);
    // The first returned path alone is revealed, here the PDF, so the order of the writer's answer
    // matters.
    EXPECT_EQ(platform.revealed[0], std::vector<fs::path>{answer[0]});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(folders[0], root / "Reports");
    const auto& report = reports[0];
    EXPECT_EQ(report.title, "Transcode Report");
    EXPECT_EQ(field(report, "LUT"), "Show.cube");
    EXPECT_EQ(field(report, "Resolution"), "long edge 1920px");
    EXPECT_EQ(field(report, "Rendered"), "1");
    EXPECT_EQ(field(report, "Failed"), "1");
    ASSERT_TRUE(report.table);
    // A rendered clip is listed under the name of its output, a failed one under the name of its
    // input. The error text is kept whole, with its line break.
    EXPECT_EQ(
        report.table->rows,
        (std::vector<std::vector<std::string>>{
            {"a 2.mov", "RENDERED"}, {"b.mov", "FAILED \u2014 ffmpeg failed (1):\nInvalid data"}}));

    // The LUT switched off is not named; a folder that cannot be written says so.
    viewModel.setApplyLUT(false);
    // An empty list means failure without a reason, so the status gives no detail.
    answer.clear();
    platform.answerNextChooser({root / "Reports"});
    viewModel.saveReport();
    EXPECT_FALSE(viewModel.reportStatus()) << "the old status goes while the report is written";
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));
    EXPECT_EQ(viewModel.reportStatus(), (StatusLine{"Could not write report.", false}));
    // The report reads the switch when it is saved, not when the batch ran, so the same batch now
    // names no LUT.
    EXPECT_EQ(field(reports.back(), "LUT"), "none");
    // Still the one entry from the first report, as a failed one reveals nothing.
    EXPECT_EQ(platform.revealed.size(), 1u);

    // "New Batch" clears the status line.
    viewModel.reset();
    EXPECT_FALSE(viewModel.reportStatus());
}

TEST_F(TranscodeViewModelTest, AReportEndingAfterNewBatchLeavesTheNewSetupsStatusAlone) {
    std::promise<void> release;
    auto engine = script.engine();
    // share() turns the future into one that can be copied, so the lambda holding it can be copied
    // along with the engine.
    engine.writeReport = [released = release.get_future().share()](const DITKit::Report& report,
                                                                   const fs::path& folder) {
        // Holds the writer until the test has gone back to setup. This needs the report to be
        // written off the main thread: on the main thread saveReport() would wait for a release
        // that comes later in that same thread.
        released.wait();
        return std::vector<fs::path>{folder / (report.fileBase() + ".pdf")};
    };
    TranscodeViewModel viewModel(context(), engine);
    setUpBatch(viewModel, {"a.mov"});
    viewModel.start();
    script.finish();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));

    platform.answerNextChooser({root / "Reports"});
    viewModel.saveReport();
    viewModel.reset();
    release.set_value();
    // The PDF is still shown; its status line belonged to the batch left behind.
    ASSERT_TRUE(waitUntil([&] { return platform.revealed.size() == 1; }));
    EXPECT_EQ(platform.revealed[0],
              std::vector<fs::path>{root / "Reports" / "Transcode_Report_ProRes_422_HQ.pdf"});
    // The reveal above shows that the writer's result has been delivered, so a status set by it
    // would be visible here.
    EXPECT_FALSE(viewModel.reportStatus());
}

TEST_F(TranscodeViewModelTest, AReportOfNothingRenderedIsWrittenForReal) {
    TranscodeViewModel viewModel(context(), script.engine());
    setUpBatch(viewModel, {"a.mov"});
    viewModel.start();
    script.fail("Input not found: a.mov");
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    // The folder does not exist yet, so saving has to create it.
    platform.answerNextChooser({root / "Reports"});
    viewModel.saveReport();
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));
    EXPECT_EQ(viewModel.reportStatus(), (StatusLine{"Saved 2 file(s) to Reports.", true}));
    EXPECT_TRUE(fs::exists(root / "Reports" / "Transcode_Report_ProRes_422_HQ.pdf"));
    EXPECT_TRUE(fs::exists(root / "Reports" / "Transcode_Report_ProRes_422_HQ.csv"));

    // Under a regular file no folder can be made.
    TestSupport::writeFile(root / "file", "x");
    platform.answerNextChooser({root / "file" / "Reports"});
    viewModel.saveReport();
    ASSERT_TRUE(waitUntil([&] { return viewModel.reportStatus().has_value(); }));
    EXPECT_EQ(viewModel.reportStatus(),
              (StatusLine{"Could not write report: Not a directory: " +
                              QString::fromStdString((root / "file" / "Reports").string()),
                          false}));
}

// The real road once: the engine's own transcoder through the view model.
TEST_F(TranscodeViewModelTest, TwoRealClipsOneMissingAndATakenName) {
    TestSupport::makeClip(root / "cards" / "a.mov");
    // This clip has no sound stream, so the `?` of the optional audio map is what lets it pass.
    TestSupport::makeClip(root / "cards" / "b.mov", {.seconds = 0.5, .audio = false});
    // Takes the name of the first output. The run has to choose "a 2.mov" and leave this file as
    // it is.
    TestSupport::writeFile(root / "out" / "a.mov", "an earlier file");
    TranscodeViewModel viewModel(context());
    ASSERT_TRUE(viewModel.ffmpegAvailable());
    setUpBatch(viewModel, {"a.mov", "missing.mov", "b.mov"});
    viewModel.setPreset(TranscodePreset::proResProxy);
    viewModel.start();
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));

    EXPECT_EQ(viewModel.completed(),
              (std::vector<fs::path>{root / "out" / "a 2.mov", root / "out" / "b.mov"}));
    EXPECT_EQ(viewModel.failures(),
              (std::vector<Failure>{
                  {"missing.mov",
                   "Input not found: " +
                       QString::fromStdString((root / "cards" / "missing.mov").string())}}));
    EXPECT_EQ(TestSupport::readFile(root / "out" / "a.mov"), "an earlier file");
    // One picture stream and one sound stream are expected, in that order: ProRes and 16-bit PCM.
    EXPECT_EQ(TestSupport::probeEntries(root / "out" / "a 2.mov", "stream=codec_name:format="),
              (std::vector<std::string>{"codec_name=prores", "codec_name=pcm_s16le"}));
    EXPECT_TRUE(viewModel.progress());
    // b.mov is the third input and the last to report progress. missing.mov failed in between
    // without stopping the batch.
    EXPECT_EQ(viewModel.currentIndex(), 2);
}

// Quitting cancels an ordinary task's flag: the running ffmpeg stops, its
// unfinished output goes, and no later clip starts.
TEST_F(TranscodeViewModelTest, QuittingDuringABatchStopsFFmpegAndRemovesItsOutput) {
    // 30 s of picture, so that the encoding is still under way when the test quits.
    TestSupport::makeClip(root / "cards" / "long.mov", {.seconds = 30, .audio = false});
    TestSupport::makeClip(root / "cards" / "next.mov", {.seconds = 0.5, .audio = false});
    TranscodeViewModel viewModel(context());
    setUpBatch(viewModel, {"long.mov", "next.mov"});
    viewModel.start();
    // A position above 0 shows that ffmpeg is running and has encoded something, so the quit
    // interrupts real work.
    ASSERT_TRUE(waitUntil(
        [&] { return viewModel.progress() && viewModel.progress()->currentSeconds > 0; }));
    EXPECT_TRUE(tasks.finishAll(10s));
    // The task has ended by now, but the events it queued are delivered here, by the event loop.
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    EXPECT_EQ(viewModel.failures(), (std::vector<Failure>{{"long.mov", "Transcode cancelled."}}));
    EXPECT_TRUE(viewModel.completed().empty());
    EXPECT_FALSE(fs::exists(root / "out" / "long.mov"));
    EXPECT_FALSE(fs::exists(root / "out" / "next.mov"));
    // waitpid sets errno when it fails, so an older value is cleared first.
    errno = 0;
    // -1 with ECHILD means that this process has no children. A child still running would give 0,
    // and one that ended without being waited for would give its process id.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
} // namespace brenlo_app
