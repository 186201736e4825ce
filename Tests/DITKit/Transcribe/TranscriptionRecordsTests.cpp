/*
 * Pins down the small fixed parts of transcription: which lines count as music or sound instead of
 * speech, the exact texts of the errors, and the folder where models are looked for. The
 * classifier and the error texts are checked with tables of input and expected result, so a new
 * rule or message needs a new row. Some error texts contain the models folder, which follows the
 * environment, so those tests point XDG_DATA_HOME or HOME at a temporary folder before they ask
 * for a path.
 */
#include "DITKit/Diarize/DiarizeError.h"
#include "DITKit/Transcribe/SpeechClassifier.h"
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Transcribe/WhisperLocator.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;

// A text is a cue when, once trimmed, it is enclosed as a whole in one matching pair of brackets,
// or when it holds a music symbol anywhere. Keywords such as "piano" decide between music and
// sound inside brackets alone, without regard to case.
TEST(SpeechClassifier, LabelsMusicAndBracketedCues) {
    const std::string music(SpeechClassifier::musicLabel);
    const std::string sound(SpeechClassifier::soundLabel);
    // The rows cover the borders of these rules. "()" is an empty cue and still sound, but a lone
    // "(" cannot both open and close. Brackets around just a part of the line leave it as speech,
    // and so does the word "music" in an ordinary sentence.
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
    // Callers can use this set to tell the labels from real speakers, so it must hold exactly the
    // two that nonSpeechSpeaker gives out.
    EXPECT_EQ(SpeechClassifier::nonSpeechLabels(), (std::set<std::string>{music, sound}));
}

TEST(SpeechClassifier, RelabelKeepsOrderTimesAndTexts) {
    EXPECT_TRUE(SpeechClassifier::relabel({}).empty());
    // A segment is speaker, start, end and text. The third line has no speaker, to show that a cue
    // gets its label in that case too.
    const std::vector<TranscriptSegment> lines{{"Alice", 0, 1, "Hello."},
                                               {"Bob", 1, 2, "(laughter)"},
                                               {"", 2, 4, "[piano]"},
                                               {"Alice", 4, 5, "Bye."}};
    // The speaker field alone changes, and "(laughter)" keeps its brackets in the text.
    const std::vector<TranscriptSegment> expected{{"Alice", 0, 1, "Hello."},
                                                  {"Sound", 1, 2, "(laughter)"},
                                                  {"\u266A Music", 2, 4, "[piano]"},
                                                  {"Alice", 4, 5, "Bye."}};
    EXPECT_EQ(SpeechClassifier::relabel(lines), expected);
    // Lines of pure speech come back equal to the input, so relabelling them is harmless.
    const std::vector<TranscriptSegment> speech{lines[0], lines[3]};
    EXPECT_EQ(SpeechClassifier::relabel(speech), speech);
}

TEST(TranscriptionRecords, ErrorTexts) {
    TestSupport::TemporaryFolder home;
    // Has to be set before the table is built, because the messages about missing models work out
    // the folder when the error is made.
    TestSupport::ScopedEnvironmentVariable data("XDG_DATA_HOME", home.path().string());
    const auto models = home.path().string() + "/corvessa/models";
    // The pairs hold std::string, not const char*, because the errors are temporaries and the text
    // behind what() does not outlive them. The two whisperFailed rows show the layout: status in
    // brackets, colon, line break, log. An empty log still leaves the line break at the end.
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
    // The first line passes on Python's own reason. The advice then uses one folder three times:
    // to create the environment, to run its pip, and to name its interpreter. If these differed,
    // the packages would land where the chosen interpreter does not look.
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
        // The inner block ends this setting before the second half sets the variable anew.
        TestSupport::ScopedEnvironmentVariable data("XDG_DATA_HOME", home.path().string());
        EXPECT_EQ(WhisperLocator::modelsDirectory(), home.path() / "corvessa" / "models");
    }
    // Without it, or with a relative one, ~/.local/share of $HOME.
    TestSupport::ScopedEnvironmentVariable user("HOME", home.path().string());
    // An unset variable and a relative path have to give the same folder. The XDG rules call for
    // absolute paths, and a relative one would make the models folder depend on the directory the
    // program was started from.
    for (const auto& value :
         {std::optional<std::string>(), std::optional<std::string>("relative")}) {
        TestSupport::ScopedEnvironmentVariable data("XDG_DATA_HOME", value);
        EXPECT_EQ(WhisperLocator::modelsDirectory(),
                  home.path() / ".local" / "share" / "corvessa" / "models");
    }
}
