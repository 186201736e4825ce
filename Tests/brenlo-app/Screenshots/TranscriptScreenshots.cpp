// The Transcript mode in the states worth looking at: a new setup page, one
// with tools missing, the channels and files modes (a download running), a
// run in progress, a finished transcript with its corrections, and a failure.
#include "DITKit/Transcribe/WhisperLocator.h"
#include "ScreenshotStates.h"
#include "ScriptedTranscription.h"
#include "TestSupport/TestSupport.h"
#include "TranscriptScreenParts.h"
#include "brenlo-app/Widgets/Transcript/TranscriptScreen.h"

#include <QLineEdit>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using DITKit::TranscribeProgress;
using Readiness = TranscriptViewModel::Readiness;
using SpeakerMode = TranscriptViewModel::SpeakerMode;

/// Model files in the models folder while the picture is taken.
class ModelFiles {
public:
    // The folder is already set here, as members are initialised before the body runs. The
    // contents are filler; only the names and the sizes, 4000 and 2000 bytes, differ.
    ModelFiles() {
        TestSupport::writeFile(folder_ / "ggml-small.en.bin", std::string(4000, 's'));
        TestSupport::writeFile(folder_ / "ggml-base.en.bin", std::string(2000, 'b'));
    }
    // Removes the whole folder with whatever else was put in it meanwhile, not just the two files.
    ~ModelFiles() { fs::remove_all(folder_); }
    // A copy would remove the folder when destroyed, while the other object still relied on it.
    ModelFiles(const ModelFiles&) = delete;
    ModelFiles& operator=(const ModelFiles&) = delete;

private:
    // Looked up once, so the destructor removes the same folder the constructor filled.
    fs::path folder_ = DITKit::WhisperLocator::modelsDirectory();
};

// Valid only while the screen lives: the script belongs to an object parented to it.
struct Story {
    TranscriptScreen* screen;
    ScriptedTranscription& script;
    TranscriptViewModel* viewModel;
};

const fs::path clip = "/media/dit/A001/A001C003_250501_R1AB.mov";

/// A Transcript screen playing a script; with models installed unless told otherwise.
Story setUp(ScreenshotContext& context, Readiness readiness = ScriptedTranscription::allReady,
            bool models = true) {
    auto* script = new Kept<ScriptedTranscription>;
    // Written before the screen is built, so the models are there from its first look. The pointer
    // holds them until there is a screen to parent them to, and stays null when no models are
    // wanted.
    std::unique_ptr<Kept<ModelFiles>> files(models ? new Kept<ModelFiles> : nullptr);
    auto* screen = new TranscriptScreen(context.app(), script->value.engine(readiness));
    script->setParent(screen);
    if (files) {
        files.release()->setParent(screen);
    }
    return {screen, script->value, viewModelOf(*screen)};
}

/// The clip chosen and probed, and the output folder.
void chooseClipAndFolder(ScreenshotContext& context, Story& story, std::int64_t channels) {
    // The probe's answer has to be in place before the clip is chosen. The timecode is counted in
    // frames at 24 a second: 1209600 + 4320 + 504 + 7 = 1214431, which is 14:03:21:07.
    story.script.answerProbe(clip, {DITKit::FrameRate::fps24,
                                    DITKit::Timecode(14 * 3600 * 24 + 3 * 60 * 24 + 21 * 24 + 7,
                                                     DITKit::FrameRate::fps24),
                                    {channels}});
    context.platform.answerNextChooser({clip});
    story.viewModel->chooseInput();
    // Lets the probe end and deliver its result, so callers can go straight on to settings that
    // depend on the channels.
    settle(context);
    context.platform.answerNextChooser({"/media/dit/Shuttle A/Transcripts/Day 03"});
    story.viewModel->chooseOutput();
}

QWidget* setupNew(ScreenshotContext& context) {
    return setUp(context).screen;
}

QWidget* setupNeeded(ScreenshotContext& context) {
    // None of the three readiness flags is set and no model files are written; the clip is still
    // chosen, so a missing input is not what holds the page back.
    auto story = setUp(context, {false, false, false}, false);
    chooseClipAndFolder(context, story, 1);
    return story.screen;
}

QWidget* setupChannels(ScreenshotContext& context) {
    auto story = setUp(context);
    chooseClipAndFolder(context, story, 3);
    story.viewModel->setSpeakerMode(SpeakerMode::iso);
    // Rows 0 to 2 are used below, which relies on the three channels asked for above.
    const auto& rows = story.viewModel->speakers();
    story.viewModel->setSpeakerName(rows[0].id, "Host");
    story.viewModel->setSpeakerName(rows[1].id, "Guest");
    story.viewModel->setSpeakerEnabled(rows[2].id, false);
    story.viewModel->setAppearanceHints(false);
    return story.screen;
}

QWidget* setupFilesDownloading(ScreenshotContext& context) {
    auto story = setUp(context);
    chooseClipAndFolder(context, story, 2);
    story.viewModel->setSpeakerMode(SpeakerMode::files);
    context.platform.answerNextChooser({"/media/dit/Sound/Day03/S12A_T3_Mara_boom.WAV",
                                        "/media/dit/Sound/Day03/S12A_T3_Jonah_lav.WAV"});
    story.viewModel->addFiles();
    // Only the first of the two files is named, so the picture shows a named and an untouched
    // track together.
    story.viewModel->setFileTrackName(story.viewModel->fileTracks()[0].id, "Mara");
    story.viewModel->setNumSpeakers(2);
    // Must precede the download, which could otherwise be over before the picture is taken.
    story.script.holdDownloads();
    // The readiness check outlives this function, so it captures a copy of the pointer and not the
    // local story.
    auto* viewModel = story.viewModel;
    // This model is not among those ModelFiles writes, so there is something left to download.
    viewModel->downloadModel("medium.en");
    context.isReady = [viewModel] {
        return viewModel->downloadingModel().has_value();
    };
    return story.screen;
}

QWidget* running(ScreenshotContext& context) {
    auto story = setUp(context);
    chooseClipAndFolder(context, story, 2);
    // Scripted before start(), so that the run has this progress to report.
    story.script.report(TranscribeProgress{TranscribeProgress::Phase::transcribing, "Host", 0, 2});
    auto* viewModel = story.viewModel;
    viewModel->start();
    // The phase text is empty until the report reaches the view model; waiting for it avoids a
    // picture of a run without progress.
    context.isReady = [viewModel] {
        return !viewModel->progressPhase().isEmpty();
    };
    return story.screen;
}

/// A take's dialogue with a music cue and a sound cue.
DITKit::Transcript dialogue() {
    DITKit::Transcript transcript;
    // Order matters to finished(), which picks the fifth entry, "Stay here.", by its index 4. The
    // cues are ordinary segments with "Sound" and "Music" in the speaker's place.
    transcript.segments = {
        {"Speaker 1", 0.4, 3.1, "Did you lock the back door before we left?"},
        {"Speaker 2", 3.6, 5.0, "I think so. Why?"},
        {"Sound", 5.2, 6.0, "[door creaks]"},
        {"Speaker 1", 6.4, 11.8,
         "Because somebody just walked past the window, and I don't think it was the wind "
         "this time. Look — the gate's open."},
        {"Speaker 2", 12.3, 13.0, "Stay here."},
        {"\u266A Music", 13.5, 19.0, "\u266A soft piano \u266A"},
        {"Speaker 2", 19.4, 22.9, "There's nobody out there. Just the rain."},
        {"Speaker 1", 23.5, 25.2, "Then who left these boots on the step?"},
    };
    transcript.startTimecode =
        DITKit::Timecode(14 * 3600 * 24 + 3 * 60 * 24 + 21 * 24 + 7, DITKit::FrameRate::fps24);
    transcript.frameRate = DITKit::FrameRate::fps24;
    transcript.sourceName = "A001C003_250501_R1AB.mov";
    DITKit::SlateInfo slate;
    slate.production.emplace("Marrowdene");
    slate.scene.emplace("12A");
    slate.take.emplace("3");
    slate.roll.emplace("A001");
    slate.fps.emplace("24");
    transcript.slate = slate;
    // The times fit the dialogue: 0.4 s is 9.6 frames, so about 10 after 14:03:21:07 gives
    // 14:03:21:17. One hint has its last value and the other has none, to show both forms.
    transcript.appearances = {
        {"Speaker 1", DITKit::AppearanceHint{"Speaker 1", "14:03:21:17", 1, 1, "navy"}},
        {"Speaker 2", DITKit::AppearanceHint{"Speaker 2", "14:03:25:02", 2, 1, std::nullopt}}};
    return transcript;
}

QWidget* finished(ScreenshotContext& context) {
    auto story = setUp(context);
    chooseClipAndFolder(context, story, 1);
    story.script.finish(
        dialogue(), "/media/dit/Shuttle A/Transcripts/Day 03/A001C003_250501_R1AB_transcript.docx");
    story.viewModel->start();
    settle(context);
    const auto& speakers = story.viewModel->editableSpeakers();
    // The first rename is applied and settled; the second rename and the reassignment below are
    // left unapplied, so the picture has both finished and pending edits.
    story.viewModel->renameSpeaker(speakers[0].id, "Mara");
    story.viewModel->applyEdits();
    settle(context);
    story.viewModel->renameSpeaker(speakers[1].id, "Jonah");
    // The target is given by its label in the dialogue, although that speaker has been renamed by
    // now.
    story.viewModel->reassign(story.viewModel->editedSegments()[4].id, "Speaker 1");
    return story.screen;
}

QWidget* failed(ScreenshotContext& context) {
    auto story = setUp(context);
    chooseClipAndFolder(context, story, 1);
    // The message spans several lines, so the picture shows how the page lays out long tool
    // output.
    story.script.fail("whisper-cli failed (3):\nwhisper_init_from_file_with_params_no_state: "
                      "failed to load model\nerror: failed to initialize whisper context");
    story.viewModel->start();
    settle(context);
    return story.screen;
}

} // namespace

std::vector<ScreenshotState> transcriptScreenshotStates() {
    return {
        {"transcript-setup-new", {960, 1180}, setupNew},
        {"transcript-setup-needed", {960, 1300}, setupNeeded},
        {"transcript-setup-channels", {960, 1180}, setupChannels},
        {"transcript-setup-files-downloading", {960, 1180}, setupFilesDownloading},
        {"transcript-running", {960, 420}, running},
        {"transcript-finished", {960, 1300}, finished},
        {"transcript-failed", {960, 360}, failed},
    };
}

} // namespace brenlo_app
