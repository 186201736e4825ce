/*
 * Drives a TranscriptViewModel through choosing and probing a clip, running a transcription,
 * editing and re-saving its result, and downloading models, with a scripted engine and a fake
 * platform behind it. A test queues what the next chooser or probe answers, calls the view model,
 * then runs the Qt event loop until the awaited state shows, because results of background work
 * reach the view model through that loop. The base fixture owns the platform, task runner, script
 * and models folder; the download fixture adds a loopback server. Two places put a real engine
 * part back among the scripted ones: the document writer and the download.
 */
#include "FakePlatformServices.h"
#include "LoopbackHttpServer.h"
#include "QtPrinters.h"
#include "ScriptedTranscription.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Transcript/ModelDownload.h"
#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"

#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using DITKit::TranscribeProgress;
using Phase = DITKit::TranscribeProgress::Phase;
using Stage = TranscriptViewModel::Stage;
using SpeakerMode = TranscriptViewModel::SpeakerMode;
using Readiness = TranscriptViewModel::Readiness;
// The label a music line carries in its speaker field. A later check converts it with
// QString::fromStdString, which reads UTF-8, so the note sign must be compiled as UTF-8.
const std::string music = "\u266A Music";

/// A clip whose audio streams hold the given channel counts.
DITKit::AudioExtractor::ClipInfo clipInfo(std::vector<std::int64_t> streams,
                                          std::optional<DITKit::Timecode> start = std::nullopt) {
    // The rate is fixed at 24 frames a second, so a start given in frames divides by 24: 864000
    // frames are 36000 seconds, or 10:00:00:00.
    return {DITKit::FrameRate::fps24, start, std::move(streams)};
}

/// Two speakers, a music line and a sound cue, a hint for Speaker 1.
DITKit::Transcript finishedRun() {
    DITKit::Transcript transcript;
    // Five lines under four labels. Speaker 1 has the first and the last line, so a rename has to
    // reach both, while the music and the sound cue must not turn up as people.
    transcript.segments = {{"Speaker 1", 0.0, 0.9, "Hello."},
                           {music, 1.0, 1.9, "\u266A"},
                           {"Speaker 2", 2.0, 2.9, "Hi."},
                           {"Sound", 3.0, 3.5, "[door slams]"},
                           {"Speaker 1", 4.0, 4.9, "Bye."}};
    transcript.startTimecode = DITKit::Timecode(864000, DITKit::FrameRate::fps24);
    transcript.sourceName = "A001C003.mov";
    // Hints are keyed by speaker label. Speaker 2 has none, which lets the tests check a missing
    // note as well as a present one.
    transcript.appearances = {
        {"Speaker 1", DITKit::AppearanceHint{"Speaker 1", "10:00:00:05", 1, 1, "navy"}}};
    return transcript;
}

// Gives one label per segment in segment order, repeats included, so a comparison shows which line
// got which name.
std::vector<std::string> speakersOf(const DITKit::Transcript& transcript) {
    std::vector<std::string> speakers;
    for (const auto& segment : transcript.segments) {
        speakers.push_back(segment.speaker);
    }
    return speakers;
}

// View models are locals of the test bodies, so they are destroyed before TearDown runs and before
// these members go. Work still running at that point outlives its view model and is waited for in
// TearDown.
struct TranscriptViewModelTest : testing::Test {
    TestSupport::TemporaryFolder root;
    FakePlatformServices platform;
    BackgroundTasks tasks;
    ScriptedTranscription script;
    EmptyModelsFolder models;

    // The download fixture does not override this, so the same clean-up serves both fixtures.
    void TearDown() override {
        // Work must end before the members it uses are destroyed; ten seconds is the limit before
        // the test fails.
        EXPECT_TRUE(tasks.finishAll(10s));
        // QSettings stores the value outside the temporary folder, so without this the address of
        // a test's server would still be set in later tests and runs.
        QSettings("corvessa", "corvessa").remove(ModelDownload::baseSettingKey);
    }

    // Contexts from separate calls stand on the same platform and tasks, so two view models in one
    // test share the queued chooser answers and the running count.
    AppContext context() { return AppContext{platform, tasks}; }
    std::unique_ptr<TranscriptViewModel>
    make(Readiness readiness = ScriptedTranscription::allReady) {
        return std::make_unique<TranscriptViewModel>(context(), script.engine(readiness));
    }

    // qWaitFor processes events while it polls the condition and returns false after 20 seconds. A
    // plain sleep would not do, as the awaited changes need the event loop to run.
    static bool waitUntil(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 20000);
    }

    // The ASSERT macros return from the function they stand in, so this helper returns void, and a
    // failure ends the helper but not the test that called it.
    void chooseClip(TranscriptViewModel& viewModel, const fs::path& clip) {
        platform.answerNextChooser({clip});
        viewModel.chooseInput();
        // chooseInput moves the stage to probing before it returns, so this wait cannot be met by
        // the setup stage from before the choice.
        ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::setup; }));
    }

    /// A clip and an output folder chosen, ready to start in the mode picked.
    void setUpRun(TranscriptViewModel& viewModel, SpeakerMode mode = SpeakerMode::diarize) {
        // Scripted ahead of the choice because choosing the clip starts the probe. Two channels
        // give two speaker rows.
        script.answerProbe(root / "clip.mov", clipInfo({2}));
        chooseClip(viewModel, root / "clip.mov");
        platform.answerNextChooser({root / "out"});
        viewModel.chooseOutput();
        viewModel.setSpeakerMode(mode);
        // Holds with the tools ready and the default mode. For separate files a file row must have
        // been added beforehand, or this fails.
        ASSERT_TRUE(viewModel.canStart());
    }

    /// A finished run of `finishedRun()`, its document in the output folder.
    void finish(TranscriptViewModel& viewModel) {
        setUpRun(viewModel);
        viewModel.start();
        script.finish(finishedRun(), root / "out/clip_transcript.docx");
        // A finished view model cannot start again until reset is called, so a test that wants
        // another run after this helper resets first.
        ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    }

    // No running task does not yet mean that its result was delivered. Tests that check a late
    // result changed nothing call processEvents after this, or they could pass before the result
    // arrives.
    bool settled() {
        return waitUntil([&] { return tasks.runningCount() == 0; });
    }
};

TEST_F(TranscriptViewModelTest, ANewViewModelListsTheModelsLargestFirstAndPicksTheEnginesDefault) {
    // The sizes fix the expected order, 3000 bytes before 1500. The partial file is the largest at
    // 9000, so it would head the list if its .part ending were accepted.
    TestSupport::writeFile(models / "ggml-large-v3.bin", std::string(3000, 'l'));
    TestSupport::writeFile(models / "ggml-base.en.bin", std::string(1500, 'b'));
    TestSupport::writeFile(models / "ggml-tiny.bin.part", std::string(9000, 't'));
    TestSupport::writeFile(models / "notes.txt", "not a model");
    // One tool is missing while the others are there, so getters that mixed up the flags would
    // show.
    const auto viewModel = make({.whisper = true, .ffmpeg = false, .diarization = true});

    EXPECT_EQ(viewModel->stage(), Stage::setup);
    EXPECT_EQ(viewModel->speakerMode(), SpeakerMode::diarize);
    EXPECT_EQ(viewModel->numSpeakers(), 0);
    EXPECT_TRUE(viewModel->readSlate());
    EXPECT_TRUE(viewModel->appearanceHints());
    EXPECT_TRUE(viewModel->progressPhase().isEmpty());
    EXPECT_FALSE(viewModel->input());
    EXPECT_FALSE(viewModel->outputDir());
    EXPECT_TRUE(viewModel->speakers().empty());
    EXPECT_TRUE(viewModel->fileTracks().empty());
    EXPECT_FALSE(viewModel->downloadingModel());
    EXPECT_EQ(viewModel->availableModels(),
              (std::vector<fs::path>{models / "ggml-large-v3.bin", models / "ggml-base.en.bin"}));
    EXPECT_EQ(viewModel->selectedModel(), models / "ggml-base.en.bin")
        << "the engine's default prefers an English model";
    // The index points into availableModels: the large model is 0 and the selected base model is
    // 1, so the selection is not simply the first entry.
    EXPECT_EQ(viewModel->shownModelIndex(), 1u);
    EXPECT_TRUE(viewModel->whisperReady());
    EXPECT_FALSE(viewModel->ffmpegReady());
    EXPECT_TRUE(viewModel->diarizeReady());
    EXPECT_FALSE(viewModel->available()) << "whisper and ffmpeg are both needed";
    EXPECT_FALSE(viewModel->canStart());
    EXPECT_FALSE(viewModel->startRequest());

    // A models folder that does not exist must read as an empty list with no selection and no
    // shown index, not as an error.
    fs::remove_all(models.path());
    const auto empty = make();
    EXPECT_TRUE(empty->availableModels().empty());
    EXPECT_FALSE(empty->selectedModel());
    EXPECT_FALSE(empty->shownModelIndex());
}

TEST_F(TranscriptViewModelTest, AModelNamedByTheVariableIsMatchedToThePickerAsANormalisedPath) {
    // 2000 bytes against 1000 puts the small model at index 0 and the base model at index 1, the
    // numbers the rows expect.
    TestSupport::writeFile(models / "ggml-small.en.bin", std::string(2000, 's'));
    TestSupport::writeFile(models / "ggml-base.en.bin", std::string(1000, 'b'));
    TestSupport::writeFile(root / "elsewhere/ggml-custom.bin", "custom");
    struct Row {
        std::string variable;
        std::optional<std::size_t> shown;
    };
    // The same file spelled from the current directory, so its text shares no absolute prefix with
    // the listed path.
    const auto relative = fs::relative(models / "ggml-base.en.bin", fs::current_path());
    const Row rows[]{
        {(models / "../models/./ggml-base.en.bin").string(), 1},
        {relative.string(), 1},
        {(models / "ggml-small.en.bin").string(), 0},
        {(root / "elsewhere/ggml-custom.bin").string(), std::nullopt},
    };
    for (const auto& row : rows) {
        // Set before the view model is made, since the selection is expected to follow the
        // variable from the start.
        TestSupport::ScopedEnvironmentVariable variable("BRENLO_WHISPER_MODEL", row.variable);
        const auto viewModel = make();
        // The selection keeps the spelling of the variable. std::filesystem::path compares element
        // by element without resolving dots, so "../models/./" differs from the listed path and
        // matching it to the picker needs normalised forms.
        EXPECT_EQ(viewModel->selectedModel(), fs::path(row.variable));
        // A model outside the folder is selected but has no picker entry, hence the absent index
        // in the last row.
        EXPECT_EQ(viewModel->shownModelIndex(), row.shown) << row.variable;
        // A choice made in the picker wins over the variable, even while the variable is still
        // set.
        viewModel->setSelectedModel(models / "ggml-small.en.bin");
        EXPECT_EQ(viewModel->shownModelIndex(), 0u);
    }
}

TEST_F(TranscriptViewModelTest, AProbeGivesOneNamedRowPerChannelOfEveryStreamOfTheLatestClip) {
    const auto viewModel = make();
    platform.cancelNextChooser();
    viewModel->chooseInput();
    EXPECT_FALSE(viewModel->input());
    // The fake records a request even when it answers with a cancel, so the chooser's title can be
    // checked here.
    EXPECT_EQ(platform.chooserRequests.at(0),
              (ChooserRequest{ChooserRequest::Pick::file, "Choose a clip to transcribe", {}}));

    // A stereo pair and two microphones on streams of their own: four channels.
    script.answerProbe(
        root / "four.mov",
        clipInfo({2, 1, 1}, DITKit::Timecode(864000 + 30, DITKit::FrameRate::fps24)));
    platform.answerNextChooser({root / "four.mov"});
    viewModel->chooseInput();
    // The stage changes within the call, and starting is barred until the probe has answered.
    EXPECT_EQ(viewModel->stage(), Stage::probing);
    EXPECT_FALSE(viewModel->canStart());
    ASSERT_TRUE(waitUntil([&] { return viewModel->stage() == Stage::setup; }));
    EXPECT_EQ(viewModel->input(), root / "four.mov");
    EXPECT_EQ(viewModel->channelCount(), 4);
    // 864030 frames are 36001 whole seconds with 6 frames over, which reads 10:00:01:06.
    EXPECT_EQ(viewModel->detectedTC(), "10:00:01:06");
    ASSERT_EQ(viewModel->speakers().size(), 4u);
    // Channels count from 0 across all streams while names count from 1. With streams of 2, 1 and
    // 1 channels, the first microphone is channel 2 and is named Speaker 3.
    for (std::size_t index = 0; index < 4; ++index) {
        const auto& row = viewModel->speakers()[index];
        EXPECT_EQ(row.name, "Speaker " + QString::number(index + 1));
        EXPECT_EQ(row.channel, static_cast<std::int64_t>(index));
        EXPECT_TRUE(row.enabled);
    }
    // Later calls address a row by its id, so two rows sharing one would be edited together.
    EXPECT_NE(viewModel->speakers()[0].id, viewModel->speakers()[1].id);

    // A second clip replaces the rows and their typed names; the file rows stay.
    viewModel->setSpeakerName(viewModel->speakers()[0].id, "Host");
    platform.answerNextChooser({root / "guest.wav"});
    viewModel->addFiles();
    script.answerProbe(root / "two.mov", clipInfo({2}));
    chooseClip(*viewModel, root / "two.mov");
    ASSERT_EQ(viewModel->speakers().size(), 2u);
    EXPECT_EQ(viewModel->speakers()[0].name, "Speaker 1");
    EXPECT_FALSE(viewModel->detectedTC());
    EXPECT_EQ(viewModel->fileTracks().size(), 1u);

    // A clip that cannot be probed: no channels, no timecode, no rows.
    chooseClip(*viewModel, root / "unreadable.mov");
    // No probe answer was scripted for this path. The stage still returns to setup, so a bad clip
    // does not leave the view model stuck in probing.
    EXPECT_EQ(viewModel->channelCount(), 0);
    EXPECT_FALSE(viewModel->detectedTC());
    EXPECT_TRUE(viewModel->speakers().empty());

    // A slow probe of the first of two clips must not describe the second.
    script.answerProbe(root / "slow.mov", clipInfo({6}));
    // Keeps this probe from ending until it is released below. Its six channels differ from the
    // two of the next clip, so a late result could not go unnoticed.
    script.hold(root / "slow.mov");
    platform.answerNextChooser({root / "slow.mov"});
    // Called directly, because chooseClip would wait for the probe that is being held.
    viewModel->chooseInput();
    chooseClip(*viewModel, root / "two.mov");
    script.release(root / "slow.mov");
    // Both steps are needed: the first lets the held probe end, the second delivers whatever it
    // posted, so the checks come after any chance of overwriting the newer clip.
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    EXPECT_EQ(viewModel->input(), root / "two.mov");
    EXPECT_EQ(viewModel->channelCount(), 2);
    EXPECT_EQ(viewModel->speakers().size(), 2u);
    EXPECT_EQ(viewModel->stage(), Stage::setup);
}

TEST_F(TranscriptViewModelTest, RecordingsAreListedOnceEachAndRemovedByRow) {
    const auto viewModel = make();
    // The first answer repeats Host.wav within itself and the second repeats Guest.WAV from
    // before, so five paths must make three rows.
    platform.answerNextChooser({root / "Host.wav", root / "Guest.WAV", root / "Host.wav"});
    viewModel->addFiles();
    platform.answerNextChooser({root / "Guest.WAV", root / "Third.wav"});
    viewModel->addFiles();
    platform.cancelNextChooser();
    viewModel->addFiles();
    EXPECT_EQ(platform.chooserRequests.at(0),
              (ChooserRequest{ChooserRequest::Pick::files,
                              "Add one audio file per speaker (e.g. ISO WAVs)",
                              {}}));
    const auto& tracks = viewModel->fileTracks();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].name, "Host");
    EXPECT_EQ(tracks[1].name, "Guest");
    // The row name drops the extension whatever its case, while the path keeps it as chosen.
    EXPECT_EQ(tracks[1].url, root / "Guest.WAV");
    EXPECT_EQ(tracks[2].name, "Third");

    viewModel->setFileTrackName(tracks[2].id, "Mixer");
    viewModel->removeFileTrack(tracks[1].id);
    ASSERT_EQ(viewModel->fileTracks().size(), 2u);
    EXPECT_EQ(viewModel->fileTracks()[0].name, "Host");
    EXPECT_EQ(viewModel->fileTracks()[1].name, "Mixer");
    // An id that belongs to no row must change nothing.
    viewModel->removeFileTrack(QUuid::createUuid());
    EXPECT_EQ(viewModel->fileTracks().size(), 2u);

    platform.answerNextChooser({root / "out"});
    viewModel->chooseOutput();
    EXPECT_EQ(viewModel->outputDir(), root / "out");
    EXPECT_EQ(platform.chooserRequests.back(),
              (ChooserRequest{ChooserRequest::Pick::folder, "Choose output folder", {}}));
}

TEST_F(TranscriptViewModelTest, TheRequestFollowsTheSpeakerMode) {
    TestSupport::writeFile(models / "ggml-base.en.bin", "b");
    const auto viewModel = make();
    setUpRun(*viewModel);
    // Probing the clip again with three channels replaces the two rows from setUpRun and leaves
    // the output folder as it was.
    script.answerProbe(root / "clip.mov", clipInfo({3}));
    chooseClip(*viewModel, root / "clip.mov");
    // Taken after the last clip, because a probe replaces the rows and with them the ids used
    // below.
    const auto& rows = viewModel->speakers();
    // The spaces are there on purpose: the request is expected to carry the name just as typed.
    viewModel->setSpeakerName(rows[0].id, " Host ");
    // Disabling the middle channel shows that the request leaves it out without renumbering, so
    // Guest stays on channel 2.
    viewModel->setSpeakerEnabled(rows[1].id, false);
    viewModel->setSpeakerName(rows[2].id, "Guest");
    platform.answerNextChooser({root / "a.wav", root / "b.wav"});
    viewModel->addFiles();
    viewModel->setReadSlate(false);

    using Track = DITKit::SpeakerTrack;
    struct Row {
        SpeakerMode mode;
        std::int64_t numSpeakers;
        std::vector<Track> speakers;
        std::optional<DITKit::DiarizationOptions> diarize;
    };
    // A speaker count of 0 stands for no fixed count and becomes an absent value, while 3 is
    // passed on. The ISO row keeps the 3 set, to show that the count adds no diarization options
    // outside that mode.
    const Row table[]{
        {SpeakerMode::diarize, 0, {}, DITKit::DiarizationOptions{std::nullopt, 0.5}},
        {SpeakerMode::diarize, 3, {}, DITKit::DiarizationOptions{3, 0.5}},
        {SpeakerMode::iso,
         3,
         {Track{" Host ", 0, std::nullopt}, Track{"Guest", 2, std::nullopt}},
         std::nullopt},
        {SpeakerMode::files,
         0,
         {Track{"a", std::nullopt, root / "a.wav"}, Track{"b", std::nullopt, root / "b.wav"}},
         std::nullopt},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(DITKit::rawValue(row.mode));
        // The same view model serves all rows. Typed names, file rows and the speaker count stay
        // while the mode changes, and the mode alone decides which of them enter the request.
        viewModel->setSpeakerMode(row.mode);
        viewModel->setNumSpeakers(row.numSpeakers);
        const auto request = viewModel->startRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->input, root / "clip.mov");
        EXPECT_EQ(request->outputDirectory, root / "out");
        EXPECT_EQ(request->speakers, row.speakers);
        EXPECT_EQ(request->diarize, row.diarize);
        EXPECT_FALSE(request->startTimecodeOverride);
        EXPECT_FALSE(request->readSlate);
        EXPECT_TRUE(request->appearanceHints);
        EXPECT_EQ(request->modelOverride, models / "ggml-base.en.bin");
    }
}

TEST(TranscriptSpeakerMode, ThePickersTextsInOrderAndOnlyThoseExactly) {
    std::vector<std::string_view> texts;
    // Goes through the cases in declaration order, which is the order the picker's texts are
    // expected in.
    for (const auto mode : DITKit::allCases<SpeakerMode>) {
        texts.push_back(DITKit::rawValue(mode));
    }
    EXPECT_EQ(texts,
              (std::vector<std::string_view>{"Auto-detect", "ISO channels", "Separate files"}));
    EXPECT_EQ(DITKit::fromRawValue<SpeakerMode>("ISO channels"), SpeakerMode::iso);
    // Matching is exact: a different case finds no mode, and neither does an empty text.
    EXPECT_FALSE(DITKit::fromRawValue<SpeakerMode>("auto-detect"));
    EXPECT_FALSE(DITKit::fromRawValue<SpeakerMode>(""));
}

TEST_F(TranscriptViewModelTest, StartNeedsAClipAFolderTheToolsAndTheSpeakersSource) {
    // One setup and whether it may start. The two flags say whether the channel rows stay enabled
    // and whether one recording is added.
    struct Row {
        const char* what;
        Readiness readiness;
        SpeakerMode mode;
        bool enabledChannel;
        bool fileRow;
        bool canStart;
    };
    // The order is whisper, ffmpeg, diarization, so just speaker separation is missing.
    const Readiness noSeparation{true, true, false};
    // Each row that may not start lacks one thing its own mode needs. A source for another mode
    // does not count: ISO with no enabled channel is refused although a file row is there.
    const Row rows[]{
        {"everything there", ScriptedTranscription::allReady, SpeakerMode::diarize, true, true,
         true},
        {"no speaker separation", noSeparation, SpeakerMode::diarize, true, true, false},
        {"channels need no separation", noSeparation, SpeakerMode::iso, true, false, true},
        {"no enabled channel", noSeparation, SpeakerMode::iso, false, true, false},
        {"files need no separation", noSeparation, SpeakerMode::files, false, true, true},
        {"no file", ScriptedTranscription::allReady, SpeakerMode::files, true, false, false},
        {"no whisper", {false, true, true}, SpeakerMode::diarize, true, true, false},
        {"no ffmpeg", {true, false, true}, SpeakerMode::files, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh view model per row, so no output folder, file row or disabled channel carries
        // over.
        const auto viewModel = make(row.readiness);
        script.answerProbe(root / "clip.mov", clipInfo({2}));
        chooseClip(*viewModel, root / "clip.mov");
        EXPECT_FALSE(viewModel->canStart()) << "no output folder yet";
        platform.answerNextChooser({root / "out"});
        viewModel->chooseOutput();
        if (!row.enabledChannel) {
            // Walks the view model's own list while changing it. That holds as long as
            // setSpeakerEnabled edits a row in place and neither adds nor removes one.
            for (const auto& speaker : viewModel->speakers()) {
                viewModel->setSpeakerEnabled(speaker.id, false);
            }
        }
        if (row.fileRow) {
            platform.answerNextChooser({root / "host.wav"});
            viewModel->addFiles();
        }
        viewModel->setSpeakerMode(row.mode);
        EXPECT_EQ(viewModel->canStart(), row.canStart);
        // Called even where starting is not allowed: start must then leave the stage at setup.
        viewModel->start();
        EXPECT_EQ(viewModel->stage(), row.canStart ? Stage::running : Stage::setup);
        // Ends the runs that did start, so that the tasks can settle. For the refused rows there
        // is no run, and cancel has to be harmless.
        viewModel->cancel();
        ASSERT_TRUE(settled());
    }
}

TEST_F(TranscriptViewModelTest, ARunShowsItsProgressThenItsSpeakersAndLines) {
    const auto viewModel = make();
    setUpRun(*viewModel);
    viewModel->start();
    EXPECT_EQ(viewModel->stage(), Stage::running);
    EXPECT_FALSE(viewModel->canStart()) << "one run at a time";
    // The engine is called from background work, so the request may arrive after start returns.
    // Progress is reported once it is there.
    ASSERT_TRUE(waitUntil([&] { return script.requests().size() == 1; }));

    script.report({Phase::extracting, "Host", 0, 2});
    // Each record is awaited before the next is sent, otherwise the later one could replace it
    // before it was seen.
    ASSERT_TRUE(waitUntil([&] { return viewModel->progressPhase() == "extracting"; }));
    EXPECT_EQ(viewModel->progressSpeaker(), "Host");
    script.report({Phase::merging, std::nullopt, 2, 2});
    ASSERT_TRUE(waitUntil([&] { return viewModel->progressPhase() == "merging"; }));
    EXPECT_FALSE(viewModel->progressSpeaker()) << "a record without a speaker clears it";

    script.finish(finishedRun(), root / "out/clip_transcript.docx");
    ASSERT_TRUE(waitUntil([&] { return viewModel->stage() == Stage::finished; }));
    EXPECT_FALSE(viewModel->errorMessage());
    ASSERT_TRUE(viewModel->transcript());
    EXPECT_EQ(viewModel->transcript()->segments.size(), 5u);
    EXPECT_EQ(viewModel->docxURL(), root / "out/clip_transcript.docx");
    std::vector<QString> speakers;
    // The original label is what edits refer to; the name starts equal to it and is the part a
    // user changes.
    for (const auto& speaker : viewModel->editableSpeakers()) {
        EXPECT_EQ(speaker.name, speaker.original);
        speakers.push_back(speaker.original);
    }
    EXPECT_EQ(speakers, (std::vector<QString>{"Speaker 1", "Speaker 2"}))
        << "music and sound cues are nobody to rename";
    ASSERT_EQ(viewModel->editedSegments().size(), 5u);
    // The bucket of a line is its speaker label, music and sound included, although those labels
    // are not offered for renaming.
    EXPECT_EQ(viewModel->editedSegments()[1].bucket, QString::fromStdString(music));
    EXPECT_EQ(viewModel->appearancesByBucket(), finishedRun().appearances);
    EXPECT_FALSE(viewModel->canStart());
    // What the result page shows of it, as texts.
    EXPECT_EQ(viewModel->readyBadge(), "5 lines \u00B7 start 10:00:00:00");
    EXPECT_FALSE(viewModel->slateLine()) << "no slate read";
    // The hint's colour "navy" is shown as "person in navy", next to the hint's own timecode.
    EXPECT_EQ(viewModel->appearanceRows(), (std::vector<TranscriptViewModel::AppearanceRow>{
                                               {"Speaker 1", "person in navy", "10:00:00:05"}}));
    EXPECT_EQ(viewModel->appearanceNote("Speaker 1"), "person in navy");
    EXPECT_FALSE(viewModel->appearanceNote("Speaker 2"));
    // Four seconds into the clip added to its start of 10:00:00:00.
    EXPECT_EQ(viewModel->lineTimecode(4.0), "10:00:04:00");

    // The next start keeps the corrections and the progress texts until its
    // own events replace them.
    viewModel->reset();
    EXPECT_EQ(viewModel->stage(), Stage::setup);
    // From here on, reset has to drop what belongs to the result and keep what belongs to the
    // setup.
    EXPECT_FALSE(viewModel->transcript());
    EXPECT_FALSE(viewModel->docxURL());
    EXPECT_TRUE(viewModel->editableSpeakers().empty());
    EXPECT_TRUE(viewModel->editedSegments().empty());
    EXPECT_EQ(viewModel->readyBadge(), "");
    EXPECT_TRUE(viewModel->appearanceRows().empty());
    EXPECT_EQ(viewModel->input(), root / "clip.mov") << "the setup stays for the next run";
    EXPECT_EQ(viewModel->outputDir(), root / "out");
    EXPECT_EQ(viewModel->speakers().size(), 2u);
    // Progress is not part of what reset clears: the last phase of the earlier run stands until a
    // new record comes.
    EXPECT_EQ(viewModel->progressPhase(), "merging");
    ASSERT_TRUE(viewModel->canStart());
}

TEST_F(TranscriptViewModelTest, AFailedOrCancelledRunShowsTheEnginesText) {
    const auto viewModel = make();
    finish(*viewModel);
    // The run before it succeeded, so the missing transcript and document path checked below also
    // show that nothing of the earlier result comes back.
    viewModel->reset();
    viewModel->start();
    script.fail("whisper-cli failed (1):\nout of memory");
    ASSERT_TRUE(waitUntil([&] { return viewModel->stage() == Stage::finished; }));
    EXPECT_EQ(viewModel->errorMessage(), "whisper-cli failed (1):\nout of memory");
    EXPECT_FALSE(viewModel->transcript());
    EXPECT_FALSE(viewModel->docxURL());

    viewModel->reset();
    EXPECT_FALSE(viewModel->errorMessage());
    viewModel->start();
    script.report({Phase::transcribing, "Speaker 1", 0, 1});
    // Waits for progress so that the cancel meets a run under way and not one still being started.
    ASSERT_TRUE(waitUntil([&] { return viewModel->progressPhase() == "transcribing"; }));
    viewModel->cancel();
    // A second press while the first is being handled must change neither the outcome nor the
    // text.
    viewModel->cancel();
    ASSERT_TRUE(waitUntil([&] { return viewModel->stage() == Stage::finished; }));
    // A cancelled run ends in the same finished stage as a failed one and reports through the same
    // message.
    EXPECT_EQ(viewModel->errorMessage(), "Transcription cancelled.");
    EXPECT_FALSE(viewModel->transcript());

    viewModel->reset();
    viewModel->start();
    script.finish(finishedRun(), root / "out/clip_transcript.docx");
    ASSERT_TRUE(waitUntil([&] { return viewModel->stage() == Stage::finished; }))
        << "a cancel is forgotten when the next run starts";
    EXPECT_TRUE(viewModel->transcript());
}

TEST_F(TranscriptViewModelTest, ReSavesApplyTheEditsInTheOrderPressed) {
    const auto viewModel = make();
    viewModel->applyEdits();
    EXPECT_TRUE(script.writes().empty()) << "nothing to save before a run";
    finish(*viewModel);

    // This reference is used across several saves. It stays good because a save keeps the list and
    // its ids, and it is not read after the reset at the end.
    const auto& speakers = viewModel->editableSpeakers();
    viewModel->renameSpeaker(speakers[0].id, "Anna");
    EXPECT_EQ(viewModel->displayName("Speaker 1"), "Anna");
    EXPECT_EQ(viewModel->transcript()->segments[0].speaker, "Speaker 1")
        << "only a save changes the transcript";
    // The second line is the music line; moving it to a speaker shows that a single line can
    // change without renaming its whole label.
    viewModel->reassign(viewModel->editedSegments()[1].id, "Speaker 2");
    viewModel->applyEdits();
    EXPECT_FALSE(viewModel->renameStatus()) << "absent while the save runs";
    // Applying removes the earlier status at once, so in later saves too this wait cannot be met
    // by the text of the save before.
    ASSERT_TRUE(waitUntil([&] { return viewModel->renameStatus().has_value(); }));
    EXPECT_EQ(viewModel->renameStatus(),
              (StatusLine{"Applied edits and re-saved the .docx.", true}));
    ASSERT_EQ(script.writes().size(), 1u);
    EXPECT_EQ(script.writes()[0].document, root / "out/clip_transcript.docx");
    // Lines one and five follow the rename, line two follows the reassignment, line three was
    // Speaker 2 already, and the sound cue is untouched.
    const std::vector<std::string> first{"Anna", "Speaker 2", "Speaker 2", "Sound", "Anna"};
    EXPECT_EQ(speakersOf(script.writes()[0].transcript), first);
    EXPECT_EQ(speakersOf(*viewModel->transcript()), first);
    // Hints are looked up by label, so the key has to change with the name or the hint would be
    // lost.
    EXPECT_TRUE(viewModel->transcript()->appearances.contains("Anna"));
    // The next save therefore starts again from the labels of the run, not from "Anna".
    EXPECT_EQ(viewModel->editableSpeakers()[0].original, "Speaker 1")
        << "the edits keep describing the run's labels";

    // Two quick saves: the second's edits end up in the document and on the screen.
    script.holdWrites();
    viewModel->renameSpeaker(speakers[1].id, "Ben");
    viewModel->applyEdits();
    viewModel->renameSpeaker(speakers[1].id, "Bea");
    viewModel->applyEdits();
    // With both writes held, neither save may report yet.
    EXPECT_FALSE(viewModel->renameStatus());
    script.releaseWrites();
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    // Three writes in all: the one from the first save, then Ben and Bea. Each carries the names
    // as they were when its button was pressed, and the last one pressed stands at the end.
    const auto writes = script.writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].transcript.segments[2].speaker, "Ben");
    EXPECT_EQ(writes[2].transcript.segments[2].speaker, "Bea");
    EXPECT_EQ(viewModel->transcript()->segments[2].speaker, "Bea");
    EXPECT_EQ(viewModel->renameStatus(),
              (StatusLine{"Applied edits and re-saved the .docx.", true}));

    // A failed write still shows the corrections.
    script.failWrites();
    // An empty name is not written as such: it falls back to the label of the run, which takes
    // back "Anna".
    viewModel->renameSpeaker(speakers[0].id, "");
    viewModel->applyEdits();
    ASSERT_TRUE(waitUntil([&] { return viewModel->renameStatus().has_value(); }));
    EXPECT_EQ(viewModel->renameStatus(),
              (StatusLine{"Edits applied; .docx rewrite failed.", false}));
    // The transcript takes the edits although the write failed, and the hint's key returns to
    // "Speaker 1" with the name.
    EXPECT_EQ(viewModel->transcript()->segments[0].speaker, "Speaker 1");
    EXPECT_TRUE(viewModel->transcript()->appearances.contains("Speaker 1"));

    // A save that ends after "New Transcript" shows nowhere.
    script.holdWrites();
    viewModel->applyEdits();
    // The write is still held here, so its result arrives for a transcript that is already gone
    // and must bring back neither it nor a status.
    viewModel->reset();
    script.releaseWrites();
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewModel->transcript());
    EXPECT_FALSE(viewModel->renameStatus());
}

TEST_F(TranscriptViewModelTest, ARealReSaveWritesTheNewNamesIntoTheDocument) {
    // Everything stays scripted except the writer, which is taken from a default Engine, so the
    // run is played and the re-save is real.
    auto engine = script.engine();
    engine.writeDocument = TranscriptViewModel::Engine{}.writeDocument;
    TranscriptViewModel viewModel(context(), std::move(engine));
    setUpRun(viewModel);
    viewModel.start();
    const auto document = root / "out/clip_transcript.docx";
    script.finish(finishedRun(), document);
    ASSERT_TRUE(waitUntil([&] { return viewModel.stage() == Stage::finished; }));
    // Plain text and not a zip archive, so the unzip below can succeed only if the re-save
    // replaced the whole file.
    TestSupport::writeFile(document, "the run's document");

    viewModel.renameSpeaker(viewModel.editableSpeakers()[0].id, "Anna");
    viewModel.applyEdits();
    ASSERT_TRUE(waitUntil([&] { return viewModel.renameStatus().has_value(); }));
    EXPECT_EQ(viewModel.renameStatus(),
              (StatusLine{"Applied edits and re-saved the .docx.", true}));
    // A .docx is a zip archive with its text in word/document.xml, and -p prints that entry to
    // standard output. The test needs unzip at this path.
    const auto xml =
        TestSupport::runTool("/usr/bin/unzip", {"-p", document.string(), "word/document.xml"});
    // The angle brackets match the complete text of an XML element, so a longer text that merely
    // contains the name does not count.
    EXPECT_NE(xml.find(">Anna<"), std::string::npos);
    EXPECT_EQ(xml.find(">Speaker 1<"), std::string::npos);
    EXPECT_NE(xml.find(">Speaker 2<"), std::string::npos);
    EXPECT_NE(xml.find("(person in navy)"), std::string::npos) << "the hint moved with the name";

    // A document that cannot be written: the status says so, the old one stays.
    const auto unwritable = root / "a-file/clip_transcript.docx";
    // A regular file stands where the document's folder would be, so nothing can be created
    // beneath it. Unlike removed permissions, this also stops a privileged user.
    TestSupport::writeFile(root / "a-file", "");
    // The lambda is called on the spot, so the engine can be altered and handed over within one
    // expression.
    TranscriptViewModel failing(context(), [&] {
        auto parts = script.engine();
        parts.writeDocument = TranscriptViewModel::Engine{}.writeDocument;
        return parts;
    }());
    setUpRun(failing);
    failing.start();
    script.finish(finishedRun(), unwritable);
    ASSERT_TRUE(waitUntil([&] { return failing.stage() == Stage::finished; }));
    failing.renameSpeaker(failing.editableSpeakers()[0].id, "Ben");
    failing.applyEdits();
    ASSERT_TRUE(waitUntil([&] { return failing.renameStatus().has_value(); }));
    EXPECT_EQ(failing.renameStatus(), (StatusLine{"Edits applied; .docx rewrite failed.", false}));
    // As with a scripted failure, the edit stays on the screen when the real writer cannot save.
    EXPECT_EQ(failing.transcript()->segments[0].speaker, "Ben");
}

TEST_F(TranscriptViewModelTest, TheDocumentAndTheModelsFolderAreHandedToTheDesktop) {
    const auto viewModel = make();
    // Without a document both calls must do nothing, which the empty records confirm.
    viewModel->openDocx();
    viewModel->revealDocx();
    EXPECT_TRUE(platform.opened.empty());
    EXPECT_TRUE(platform.revealed.empty());
    finish(*viewModel);
    viewModel->openDocx();
    viewModel->revealDocx();
    EXPECT_EQ(platform.opened, (std::vector<fs::path>{root / "out/clip_transcript.docx"}));
    ASSERT_EQ(platform.revealed.size(), 1u);
    // The fake keeps one list of paths per reveal call, but a flat list of opened documents.
    EXPECT_EQ(platform.revealed[0], (std::vector<fs::path>{root / "out/clip_transcript.docx"}));

    // Checked first, so that the folder found afterwards must have been made by the call.
    ASSERT_FALSE(fs::exists(models.path()));
    viewModel->revealModelsFolder();
    EXPECT_TRUE(fs::is_directory(models.path())) << "made so the file manager can show it";
    EXPECT_EQ(platform.revealed.back(), std::vector<fs::path>{models.path()});
}

// Adds a local HTTP server to the base fixture and points the model address setting at it, so the
// real download code runs without leaving the machine.
struct TranscriptDownloadTest : TranscriptViewModelTest {
    LoopbackHttpServer server;
    // The path the download is expected to ask for when given the name "small.en"; the server's
    // answers are registered under it.
    const QByteArray smallPath = "/resolve/main/ggml-small.en.bin";

    // Written before a test makes its view model. The base fixture's TearDown removes it again.
    void SetUp() override {
        QSettings("corvessa", "corvessa").setValue(ModelDownload::baseSettingKey, server.base());
    }

    /// The real download, against the test's own server.
    std::unique_ptr<TranscriptViewModel> makeDownloading() {
        auto engine = script.engine();
        engine.download = TranscriptViewModel::Engine{}.download;
        return std::make_unique<TranscriptViewModel>(context(), std::move(engine));
    }

    // Waits for the end of a download whether it succeeded or failed; callers check which. The
    // name is expected to show as soon as downloadModel returns, so the wait cannot end before the
    // download has begun.
    void download(TranscriptViewModel& viewModel, const QString& name) {
        viewModel.downloadModel(name);
        EXPECT_EQ(viewModel.downloadingModel(), name);
        ASSERT_TRUE(waitUntil([&] { return !viewModel.downloadingModel(); }));
    }
};

TEST_F(TranscriptDownloadTest, ADownloadedModelReplacesItsNamesakeAndIsSelected) {
    TestSupport::writeFile(models / "ggml-small.en.bin", "an older small model");
    TestSupport::writeFile(models / "ggml-base.en.bin", "base");
    const auto viewModel = makeDownloading();
    // The base model is the default even with the small one present, so the selection checked
    // after the download must come from the download.
    ASSERT_EQ(viewModel->selectedModel(), models / "ggml-base.en.bin");
    const auto readyBefore = viewModel->whisperReady();

    server.answer(smallPath, {.body = QByteArray(5000, 's')});
    download(*viewModel, "small.en");
    // Exactly one request, for the model asked for and nothing else.
    EXPECT_EQ(server.requestedPaths(), QList<QByteArray>{smallPath});
    // Compares the whole content: 5000 bytes in place of the short older text, with nothing of it
    // left.
    EXPECT_EQ(TestSupport::readFile(models / "ggml-small.en.bin"), std::string(5000, 's'));
    EXPECT_EQ(viewModel->selectedModel(), models / "ggml-small.en.bin");
    EXPECT_EQ(viewModel->availableModels(),
              (std::vector<fs::path>{models / "ggml-small.en.bin", models / "ggml-base.en.bin"}))
        << "the list is read again";
    EXPECT_EQ(viewModel->whisperReady(), readyBefore)
        << "readiness is read once, when the mode is shown";

    // A folder that did not exist yet is made for the first model.
    fs::remove_all(models.path());
    server.answer("/resolve/main/ggml-base.en.bin", {.body = "base model"});
    download(*viewModel, "base.en");
    EXPECT_EQ(TestSupport::readFile(models / "ggml-base.en.bin"), "base model");
    EXPECT_EQ(viewModel->selectedModel(), models / "ggml-base.en.bin");
}

TEST_F(TranscriptDownloadTest, AFailedDownloadKeepsTheModelsAndTheSelection) {
    TestSupport::writeFile(models / "ggml-small.en.bin", "the old small model");
    const auto viewModel = makeDownloading();
    viewModel->setSelectedModel(models / "ggml-small.en.bin");
    // 204 is a success code in HTTP but brings no content, so it has to be refused like the 404 or
    // an empty answer would replace the model.
    const std::pair<int, const char*> answers[]{
        {404, "Could not download small.en: the server answered 404 Not Found."},
        {204, "Could not download small.en: the server answered 204 No Content."}};
    for (const auto& [status, said] : answers) {
        SCOPED_TRACE(status);
        server.answer(smallPath, {.status = status, .body = "nothing"});
        download(*viewModel, "small.en");
        EXPECT_EQ(viewModel->downloadStatus(), (StatusLine{said, false}));
        EXPECT_TRUE(viewModel->holdsWork()) << "the reason outlives a visit to another mode";
        // The file from before the attempt must survive, as the user may have no other copy of
        // this model.
        EXPECT_EQ(TestSupport::readFile(models / "ggml-small.en.bin"), "the old small model");
        EXPECT_EQ(viewModel->selectedModel(), models / "ggml-small.en.bin");
        EXPECT_EQ(viewModel->availableModels(),
                  std::vector<fs::path>{models / "ggml-small.en.bin"});
    }
    // The same failure for a model that was not there before, where a leftover file would appear
    // in the picker.
    server.answer("/resolve/main/ggml-medium.en.bin", {.status = 404});
    download(*viewModel, "medium.en");
    EXPECT_FALSE(fs::exists(models / "ggml-medium.en.bin")) << "no file is left behind";

    // Changed after the view model was made and still effective, so the address is read for each
    // download and not once.
    QSettings("corvessa", "corvessa").setValue(ModelDownload::baseSettingKey, "not an address");
    download(*viewModel, "small.en");
    EXPECT_EQ(viewModel->selectedModel(), models / "ggml-small.en.bin");
    EXPECT_EQ(viewModel->downloadStatus()->text,
              "Could not download small.en: the model host\u2019s address (the setting "
              "transcript.modelDownloadBase) is not an http or https address.");

    // A download that saves its model leaves no failure standing.
    QSettings("corvessa", "corvessa").setValue(ModelDownload::baseSettingKey, server.base());
    server.answer(smallPath, {.body = "a new small model"});
    viewModel->downloadModel("small.en");
    EXPECT_FALSE(viewModel->downloadStatus()) << "cleared while the next one runs";
    ASSERT_TRUE(waitUntil([&] { return !viewModel->downloadingModel(); }));
    EXPECT_FALSE(viewModel->downloadStatus());
    EXPECT_FALSE(viewModel->holdsWork());
}

TEST_F(TranscriptDownloadTest, ASecondDownloadWhileOneRunsIsIgnored) {
    const auto viewModel = makeDownloading();
    // The server takes the request and then stalls, which keeps the first download running for the
    // rest of the test.
    server.answer(smallPath, {.body = "never sent", .stall = true});
    viewModel->downloadModel("small.en");
    // Once the server has seen the first request, a second path in its list could come only from
    // the second call.
    ASSERT_TRUE(waitUntil([&] { return server.requestedPaths().size() == 1; }));
    viewModel->downloadModel("medium.en");
    EXPECT_EQ(viewModel->downloadingModel(), "small.en");
    // An absence cannot be awaited, so this gives a wrongly started request 200 milliseconds, with
    // events running, to reach the server.
    QTest::qWait(200);
    EXPECT_EQ(server.requestedPaths(), QList<QByteArray>{smallPath});
    // Quitting stops the download without a model.
    EXPECT_TRUE(tasks.finishAll(10s));
    // The end of the stopped download still has to be delivered before the view model stops naming
    // it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewModel->downloadingModel());
    EXPECT_FALSE(fs::exists(models / "ggml-small.en.bin"));
}

} // namespace
} // namespace brenlo_app
