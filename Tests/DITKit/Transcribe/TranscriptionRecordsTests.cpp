/*
 * Compares exact strings and values for the small records behind a transcript: cue labels,
 * appearance notes, slate summaries, phase names, line timecodes, error messages and the models
 * folder. Most tests loop over a table of inputs and expected results, so a change of wording or
 * punctuation in the library shows up as a failure. No tool is run and no media is decoded here.
 * The tests whose results contain a path first point XDG_DATA_HOME or HOME at a temporary folder
 * and build the expected text from that same folder.
 */
#include "DITKit/Diarize/DiarizeError.h"
#include "DITKit/Transcribe/SpeechClassifier.h"
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Transcribe/TranscribeProgress.h"
#include "DITKit/Transcribe/Transcript.h"
#include "DITKit/Transcribe/WhisperLocator.h"
#include "DITKit/Vision/AppearanceHint.h"
#include "DITKit/Vision/SlateInfo.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;

TEST(SpeechClassifier, LabelsMusicAndBracketedCues) {
    // Taken from the class's constants, so this table checks the choice of label; the relabel test
    // below pins the literal wording.
    const std::string music(SpeechClassifier::musicLabel);
    const std::string sound(SpeechClassifier::soundLabel);
    // An empty optional means the text counts as speech. There are two ways to a label: a music
    // symbol anywhere in the text, or one matching pair of brackets around the whole trimmed text.
    // Inside brackets a music keyword gives the music label, whatever its case, and anything else,
    // even nothing, gives the sound label.
    const std::pair<const char*, std::optional<std::string>> cases[]{
        {"[door slams]", sound},
        {"(laughter)", sound},
        {"  (laughter)\n", sound},
        {"()", sound},
        {"[Music playing]", music},
        {"(soft piano)", music},
        {"[DRUMS]", music},
        {"(drumroll)", music}, // keywords match inside words
        {"[Singing softly]", music},
        {"\u266A la la la \u266A", music}, // symbols count without brackets
        {"and then \U0001F3B6", music},
        {"\U0001F3B5", music},
        {"(applause]", std::nullopt}, // a mixed pair
        {"(", std::nullopt},
        {"[", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"[laughs] we should go", std::nullopt},
        {"we should go (quietly)", std::nullopt},
        {"(\u0301laughter)", std::nullopt}, // the first character is "(" with an accent
        {"Play the music, Sam.", std::nullopt},
    };
    for (const auto& [text, label] : cases) {
        EXPECT_EQ(SpeechClassifier::nonSpeechSpeaker(text), label) << text;
    }
    EXPECT_EQ(SpeechClassifier::nonSpeechLabels(), (std::set<std::string>{music, sound}));
}

TEST(SpeechClassifier, RelabelKeepsOrderTimesAndTexts) {
    EXPECT_TRUE(SpeechClassifier::relabel({}).empty());
    // Bob's line and the line with an empty speaker are both relabelled: the text decides, not the
    // speaker already there.
    const std::vector<TranscriptSegment> lines{{"Alice", 0, 1, "Hello."},
                                               {"Bob", 1, 2, "(laughter)"},
                                               {"", 2, 4, "[piano]"},
                                               {"Alice", 4, 5, "Bye."}};
    const std::vector<TranscriptSegment> expected{{"Alice", 0, 1, "Hello."},
                                                  {"Sound", 1, 2, "(laughter)"},
                                                  {"\u266A Music", 2, 4, "[piano]"},
                                                  {"Alice", 4, 5, "Bye."}};
    EXPECT_EQ(SpeechClassifier::relabel(lines), expected);
    // Without a cue in the list the result equals the input, so running relabel over plain speech
    // changes nothing.
    const std::vector<TranscriptSegment> speech{lines[0], lines[3]};
    EXPECT_EQ(SpeechClassifier::relabel(speech), speech);
}

TEST(TranscriptionRecords, AppearanceNotes) {
    // A count is added only when it is above one, and faces come before people: 3 people with 2
    // faces give "2 faces on camera", while 3 people with 1 face give "3 on camera". With neither
    // people nor faces the colour is ignored, as the first row shows.
    const struct {
        std::int64_t people, faces;
        std::optional<std::string> colour;
        const char* note;
    } cases[]{
        {0, 0, "navy", "no person on camera at this moment"},
        {0, 1, std::nullopt, "person on camera"},
        {1, 0, "dark blue", "person in dark blue"},
        {3, 2, "navy", "person in navy (2 faces on camera)"},
        {3, 1, std::nullopt, "person on camera (3 on camera)"},
        {-1, 4, std::nullopt, "person on camera (4 faces on camera)"},
    };
    for (const auto& c : cases) {
        const AppearanceHint hint{"Alice", "01:00:00:00", c.people, c.faces, c.colour};
        EXPECT_EQ(hint.note(), c.note) << c.people << " " << c.faces;
    }
}

TEST(TranscriptionRecords, SlateFieldCountAndSummary) {
    SlateInfo slate;
    EXPECT_TRUE(slate.isEmpty());
    EXPECT_EQ(slate.summary(), "");

    slate.production = "Ash";
    slate.fps = "25";
    // Production and fps count as fields but have no part in the summary, which therefore stays
    // empty.
    EXPECT_EQ(slate.fieldCount(), 2);
    EXPECT_EQ(slate.summary(), "");

    slate.scene = "12A";
    slate.take = "3";
    EXPECT_EQ(slate.summary(), "Sc 12A \u00B7 Tk 3");
    slate.roll = "A001";
    slate.director = "Lee";
    slate.date = "";
    // The seven are production, fps, scene, take, roll, director and date. An unset field differs
    // from one set to an empty text, so testing for emptiness of the string would give six.
    EXPECT_EQ(slate.fieldCount(), 7); // a present empty text counts
    EXPECT_EQ(slate.summary(), "Sc 12A \u00B7 Tk 3 \u00B7 Roll A001 \u00B7 Dir Lee");
    // Raw lines are held beside the fields and leave the count at seven.
    slate.rawLines = {"SCENE 12A"};
    EXPECT_EQ(slate.fieldCount(), 7);
}

TEST(TranscriptionRecords, PhaseTextsAreTheCaseNames) {
    using Phase = TranscribeProgress::Phase;
    // Both directions are checked on the same pair, so a phase written as text must read back as
    // the same phase.
    const std::pair<Phase, const char*> phases[]{
        {Phase::probing, "probing"},           {Phase::countingPeople, "countingPeople"},
        {Phase::diarizing, "diarizing"},       {Phase::extracting, "extracting"},
        {Phase::transcribing, "transcribing"}, {Phase::slate, "slate"},
        {Phase::appearance, "appearance"},     {Phase::merging, "merging"},
        {Phase::writing, "writing"},           {Phase::done, "done"}};
    for (const auto& [phase, text] : phases) {
        EXPECT_EQ(rawValue(phase), text);
        EXPECT_EQ(fromRawValue<TranscribeProgress::Phase>(text), phase);
    }
    // Reading back is exact: a capital letter or a trailing space gives no phase rather than the
    // nearest one.
    EXPECT_EQ(fromRawValue<TranscribeProgress::Phase>("Writing"), std::nullopt);
    EXPECT_EQ(fromRawValue<TranscribeProgress::Phase>("writing "), std::nullopt);
}

TEST(TranscriptionRecords, LineTimecodesCountAtTheStartTimecodesRate) {
    Transcript transcript;
    transcript.startTimecode = *Timecode::parse("10:00:00:00", FrameRate::fps25);
    transcript.frameRate = FrameRate::fps23_976; // the clip's own rate plays no part
    const auto at = transcript.timecode({"Alice", 1.5, 2, "Hi"});
    ASSERT_TRUE(at);
    // At 25 frames a second, 1.5 s is 37.5 frames, which becomes 38: one second and 13 frames.
    // Rounding down, or counting at the clip's 23.976, would end in frame 12.
    EXPECT_EQ(at->formatted(), "10:00:01:13"); // 37.5 frames round away from zero
    // This start lies far beyond the frame numbers an integer can hold, so the result has to be
    // empty instead of an overflowed timecode.
    EXPECT_EQ(transcript.timecode({"Alice", 1e300, 1e300, "Hi"}), std::nullopt);
}

TEST(TranscriptionRecords, ErrorTexts) {
    TestSupport::TemporaryFolder home;
    // Set before the table is built, because some messages contain the models folder; otherwise
    // their text would depend on the home of whoever runs the test.
    TestSupport::ScopedEnvironmentVariable data("XDG_DATA_HOME", home.path().string());
    const auto models = home.path().string() + "/corvessa/models";
    // Each what() is copied into a string while its temporary error still exists; storing the bare
    // pointer would leave it dangling after this statement. An empty tool log still keeps the line
    // break after the exit code, as the second whisperFailed row shows.
    const std::pair<std::string, std::string> cases[]{
        {TranscribeError::inputNotFound("/cards/A001.mov").what(),
         "Input not found: /cards/A001.mov"},
        {TranscribeError::extractionFailed("boom").what(), "Audio extraction failed: boom"},
        {TranscribeError::whisperFailed(3, "a\nb").what(), "whisper-cli failed (3):\na\nb"},
        {TranscribeError::whisperFailed(1, "").what(), "whisper-cli failed (1):\n"},
        {TranscribeError::parseFailed("missing 'transcription' array").what(),
         "Could not parse Whisper output: missing 'transcription' array"},
        {TranscribeError::whisperNotFound().what(),
         "whisper-cli not found. Install it (e.g. build `whisper-cli` from whisper.cpp into "
         "/usr/local/bin)."},
        {TranscribeError::modelNotFound().what(),
         "No Whisper model found. Download one (e.g. ggml-base.en.bin) into " + models +
             " or set BRENLO_WHISPER_MODEL."},
        {TranscribeError::ffmpegNotFound().what(),
         "ffmpeg not found (needed to extract audio tracks)."},
        {TranscribeError::noSpeakers().what(), "Add at least one speaker track."},
        {TranscribeError::cancelled().what(), "Transcription cancelled."},
        {TranscribeError::documentNotWritten("zip failed (12) writing docx").what(),
         "Could not write the transcript: zip failed (12) writing docx"},
        {DiarizeError::inputNotFound("/tmp/mix.wav").what(), "Audio not found: /tmp/mix.wav"},
        {DiarizeError::failed(2, "Traceback").what(), "Diarization failed (2):\nTraceback"},
        {DiarizeError::pythonNotFound().what(),
         "python3 not found (needed for local diarization)."},
        {DiarizeError::modelsMissing().what(),
         "Diarization models missing. Place segmentation.onnx and embedding.onnx in " + models +
             "/diarization."},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(text, expected);
    }

    // Debian's Python refuses `pip install --user`: the advice makes a virtual
    // environment and names its interpreter through BRENLO_PYTHON.
    const std::string python = home.path().string() + "/corvessa/python";
    // The environment's folder appears three times in the advice: as the target of venv, as the
    // place of pip and as the interpreter's home. All three must agree, or the user would install
    // into one environment and run another.
    EXPECT_EQ(std::string(DiarizeError::sherpaNotInstalled(
                              "ModuleNotFoundError: No module named 'sherpa_onnx'")
                              .what()),
              "sherpa-onnx not available: ModuleNotFoundError: No module named 'sherpa_onnx'\n"
              "Install with: sudo apt install python3-venv && python3 -m venv " +
                  python + " && " + python +
                  "/bin/pip install sherpa-onnx numpy, then set BRENLO_PYTHON=" + python +
                  "/bin/python3");
}

TEST(TranscriptionRecords, TheModelsFolderFollowsTheDataHome) {
    TestSupport::TemporaryFolder home;
    {
        // The inner block ends this override before the loop below puts its own values in place.
        TestSupport::ScopedEnvironmentVariable data("XDG_DATA_HOME", home.path().string());
        EXPECT_EQ(WhisperLocator::modelsDirectory(), home.path() / "corvessa" / "models");
    }
    // Without it, or with a relative one, ~/.local/share of $HOME.
    TestSupport::ScopedEnvironmentVariable user("HOME", home.path().string());
    // The empty optional stands for an unset variable. A relative value is treated the same way:
    // it is ignored, not joined to the working directory.
    for (const auto& value :
         {std::optional<std::string>(), std::optional<std::string>("relative")}) {
        TestSupport::ScopedEnvironmentVariable data("XDG_DATA_HOME", value);
        EXPECT_EQ(WhisperLocator::modelsDirectory(),
                  home.path() / ".local" / "share" / "corvessa" / "models");
    }
}
