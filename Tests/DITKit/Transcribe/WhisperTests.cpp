/*
 * Checks the path from a WAV to transcript lines: finding whisper-cli and a model, building the
 * arguments, running the tool, and parsing the JSON it leaves behind. A shell script takes the
 * place of whisper-cli, records its arguments and then acts out success, failure, a signal or a
 * long run. The locator gets its variables and folders from the fixture, so the real environment
 * is not consulted for them. A test therefore sets up its files and variables first and then calls
 * locator(), which takes a snapshot. After runs that succeed, fail or are cancelled, the scratch
 * space must be empty.
 */
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Transcribe/WhisperTranscriber.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

using Entry = WhisperTranscriber::Entry;

// The folders and models are built from root, so root has to stay declared before them: members
// are initialised in the order of their declaration.
class WhisperTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder root;
    std::vector<fs::path> folders{root / "linuxbrew", root / "local", root / "macports",
                                  root / "usr"};
    fs::path models = root / "models";
    std::map<std::string, std::string> variables;
    /// Scratch logs land here, so the test sees whether they are gone.
    TestSupport::ScratchSpace scratch;

    // Copies the variables into the lookup, so a locator keeps the state of the moment it was
    // made. After a change to `variables`, call this again.
    WhisperLocator locator() const {
        auto copy = variables;
        return WhisperLocator(
            [copy](const std::string& name) -> std::optional<std::string> {
                auto found = copy.find(name);
                return found == copy.end() ? std::nullopt
                                           : std::optional<std::string>(found->second);
            },
            folders, models);
    }

    // The size matters where models are listed by size. The content is filler, since nothing here
    // loads a model.
    fs::path model(const std::string& name, std::size_t size = 1) {
        const auto path = models / name;
        TestSupport::writeFile(path, std::string(size, 'm'));
        return path;
    }

    /// A whisper-cli that records its arguments, then runs `body` with the
    /// output base in $base.
    fs::path fakeTool(const std::string& body) {
        const auto tool = root / "bin" / "whisper-cli";
        // The base is the ninth argument because the tool is called as -m MODEL -f WAV -l LANGUAGE
        // -oj -of BASE. A change to that order in WhisperTranscriber::arguments breaks every fake
        // that writes "$base.json".
        TestSupport::writeScript(tool, "printf '%s\\n' \"$@\" > '" + (root / "arguments").string() +
                                           "'\nbase=$9\n" + body);
        // Makes the fake the chosen tool for locators created from here on. A later call replaces
        // the script at the same path.
        variables["BRENLO_WHISPER_CLI"] = tool.string();
        return tool;
    }

    std::vector<std::string> recordedArguments() const {
        return TestSupport::readLines(root / "arguments");
    }
};

} // namespace

TEST_F(WhisperTest, FindsTheToolByVariableThenFoldersOnly) {
    EXPECT_EQ(locator().whisperCLI(), std::nullopt);
    const auto inFolder = folders[2] / "whisper-cli";
    // Two folders hold the tool, and the one earlier in the list wins.
    TestSupport::writeScript(folders[3] / "whisper-cli", "exit 0");
    TestSupport::writeScript(inFolder, "exit 0");
    EXPECT_EQ(locator().whisperCLI(), inFolder);

    TestSupport::writeFile(root / "plain-file", "not executable");
    fs::permissions(root / "plain-file", fs::perms::owner_read);
    // A variable that names a file without execute permission is passed over, and the search goes
    // on in the folders.
    variables["BRENLO_WHISPER_CLI"] = (root / "plain-file").string();
    EXPECT_EQ(locator().whisperCLI(), inFolder);

    const auto own = root / "elsewhere" / "my-whisper";
    TestSupport::writeScript(own, "exit 0");
    // A usable tool named by the variable beats the folders, and its file name need not be
    // whisper-cli.
    variables["BRENLO_WHISPER_CLI"] = own.string();
    EXPECT_EQ(locator().whisperCLI(), own);
    EXPECT_EQ(WhisperLocator::binDirs().back(), "/usr/bin");
}

TEST_F(WhisperTest, PicksAndListsModels) {
    EXPECT_EQ(locator().model(), std::nullopt); // no folder at all
    EXPECT_TRUE(locator().availableModels().empty());
    EXPECT_FALSE(locator().isAvailable());

    const auto large = model("ggml-large-v3.bin", 3000);
    const auto english = model("ggml-base.en.bin", 150);
    const auto tie = model("other.bin", 150);
    // This file and the next are the largest here, so they would head the list if the ".bin"
    // ending were matched loosely. Neither an upper-case ending nor an unfinished download may
    // count as a model.
    model("ggml-tiny.BIN", 9000);
    model("ggml-small.bin.part", 9000);
    fs::create_directories(models / "diarization");

    // The English base model is preferred although another one is larger.
    EXPECT_EQ(locator().model(), english);
    const auto listed = locator().availableModels();
    // An assertion that ends the test, because the indexes below need three entries.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], large);
    // Equal sizes keep the folder's own listing order.
    std::vector<fs::path> listing;
    // The order of a directory listing is up to the file system, so the expected order of the tie
    // is read from the folder instead of being written down.
    for (const auto& entry : fs::directory_iterator(models)) {
        if (entry.path() == english || entry.path() == tie) {
            listing.push_back(entry.path());
        }
    }
    EXPECT_EQ((std::vector<fs::path>{listed[1], listed[2]}), listing);

    // Without an English model, the first model file of the listing, whatever its size.
    fs::remove(english);
    std::optional<fs::path> first;
    for (const auto& entry : fs::directory_iterator(models)) {
        if (!first && (entry.path() == large || entry.path() == tie)) {
            first = entry.path();
        }
    }
    EXPECT_EQ(locator().model(), first);

    // The variable names any existing item; a missing one falls back.
    variables["BRENLO_WHISPER_MODEL"] = (root / "missing.bin").string();
    // The fallback picks a model from the folder, so the check is just that the missing path is
    // not handed on.
    EXPECT_NE(locator().model(), root / "missing.bin");
    // The ending .gguf shows that a model named by the variable need not end in ".bin".
    const auto own = root / "mine.gguf";
    TestSupport::writeFile(own, "m");
    variables["BRENLO_WHISPER_MODEL"] = own.string();
    EXPECT_EQ(locator().model(), own);

    // A model alone is not enough: the tool has to be found as well.
    EXPECT_FALSE(locator().isAvailable());
    TestSupport::writeScript(folders[0] / "whisper-cli", "exit 0");
    EXPECT_TRUE(locator().isAvailable());
}

TEST(WhisperLocator, DisplayNames) {
    // The name is the file name without its extension and without "ggml-" wherever that occurs, so
    // "my-ggml-model.bin" gives "my-model" and a doubled prefix vanishes completely.
    const std::pair<const char*, const char*> cases[]{
        {"/m/ggml-small.en.bin", "small.en"},
        {"/m/my-ggml-model.bin", "my-model"},
        {"/m/ggml-ggml-x.bin", "x"},
        {"/m/plain", "plain"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(WhisperLocator::displayName(path), name);
    }
}

TEST(WhisperTranscriber, ArgumentsAndTheLanguageFlag) {
    EXPECT_EQ(WhisperTranscriber::arguments("/m/ggml-base.en.bin", "/s/spk_A.wav", "/s/spk_A"),
              (std::vector<std::string>{"-m", "/m/ggml-base.en.bin", "-f", "/s/spk_A.wav", "-l",
                                        "en", "-oj", "-of", "/s/spk_A"}));
    // Index 5 is the value after "-l". The ".en" that selects English has to be in the model's
    // file name. One in a folder name, as here, leaves the language on "auto".
    EXPECT_EQ(WhisperTranscriber::arguments("/en.d/ggml-large.bin", "/a.wav", "/a")[5], "auto");
}

TEST(WhisperTranscriber, ParsesTheToolsJSON) {
    // Offsets are milliseconds and become seconds, so 4250 gives 4.25. A missing end takes the
    // start, and a start that is missing or not a number counts as 0. Texts are trimmed, and an
    // entry whose text is blank, absent or not a string is dropped without an error.
    const struct {
        const char* json;
        std::vector<Entry> entries;
    } cases[]{
        {R"({"transcription":[]})", {}},
        {R"({"systeminfo":"x","transcription":[{"timestamps":{"from":"00:00:01,500"},
            "offsets":{"from":1500,"to":4250},"text":" Hello there.\n"}]})",
         {{1.5, 4.25, "Hello there."}}},
        {R"({"transcription":[{"offsets":{"from":2000},"text":"no end"}]})", {{2, 2, "no end"}}},
        {R"({"transcription":[{"text":"no offsets"}]})", {{0, 0, "no offsets"}}},
        {R"({"transcription":[{"offsets":[1,2],"text":"odd offsets"}]})", {{0, 0, "odd offsets"}}},
        {R"({"transcription":[{"offsets":{"from":"1","to":300.5},"text":"x"}]})",
         {{0, 0.3005, "x"}}},
        {R"({"transcription":[{"offsets":{"from":0,"to":10},"text":"   "},
            {"offsets":{"from":0,"to":10}},{"text":5},{"text":"kept"}]})",
         {{0, 0, "kept"}}},
        {R"({"transcription":[{"text":"\u00e9t\u00e9 \u266a"}]})",
         {{0, 0, "\u00e9t\u00e9 \u266A"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhisperTranscriber::parseSegments(c.json), c.entries) << c.json;
    }

    // Valid JSON of the wrong shape gives one fixed message. A single element that is no object
    // spoils the whole array, as in [{}, 3].
    for (const char* json : {R"({"transcription":{}})", R"({"transcription":["words"]})",
                             R"({"transcription":[{}, 3]})", R"({"result":[]})", "[]", "3"}) {
        try {
            WhisperTranscriber::parseSegments(json);
            ADD_FAILURE() << json;
        } catch (const TranscribeError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Could not parse Whisper output: missing 'transcription' array");
        }
    }
    // Malformed JSON is the reader's own error, not a parse failure of ours.
    for (const char* json : {"", "{", R"({"transcription":[}")", "{\"text\":\"\xff\"}"}) {
        // The inner catch keeps a TranscribeError from passing as the expected exception: it is
        // reported there, and nothing then reaches EXPECT_THROW. The last input is well formed
        // except for a byte that is not valid UTF-8.
        EXPECT_THROW(
            {
                try {
                    WhisperTranscriber::parseSegments(json);
                } catch (const TranscribeError&) {
                    ADD_FAILURE() << "a syntax error is no missing array: " << json;
                }
            },
            std::exception)
            << json;
    }
}

TEST_F(WhisperTest, TranscribesThroughTheTool) {
    const auto chosen = model("ggml-base.en.bin");
    // The quoted 'JSON' marker stops the shell from expanding anything in the text it writes.
    fakeTool(R"(cat > "$base.json" <<'JSON'
{"transcription":[{"offsets":{"from":0,"to":1200},"text":" Morning."},
                  {"offsets":{"from":1500,"to":2500},"text":" (laughter) "}]}
JSON)");
    const auto wav = root / "scratch" / "spk_Ann.wav";
    TestSupport::writeFile(wav, "RIFF");

    const auto lines = WhisperTranscriber(std::nullopt, locator()).transcribe(wav, "Ann", {});
    // The laughter keeps the speaker Ann: transcribe does not relabel cues.
    EXPECT_EQ(lines, (std::vector<TranscriptSegment>{{"Ann", 0, 1.2, "Morning."},
                                                     {"Ann", 1.5, 2.5, "(laughter)"}}));
    // The output base is the WAV's path without its extension, which is where the tool then puts
    // its JSON.
    EXPECT_EQ(recordedArguments(),
              WhisperTranscriber::arguments(chosen, wav, root / "scratch" / "spk_Ann"));
    // The JSON lies beside the WAV and not in the scratch space, so its removal needs a check of
    // its own.
    EXPECT_FALSE(fs::exists(root / "scratch" / "spk_Ann.json"));
    EXPECT_TRUE(scratch.isEmpty());

    // An override is used as it is, and its own name chooses the language.
    const auto other = root / "big-model.bin";
    TestSupport::writeFile(other, "m");
    WhisperTranscriber(other, locator()).transcribe(wav, "Ann", {});
    EXPECT_EQ(recordedArguments()[1], other.string());
    // The locator's model is an English one, so "auto" shows that the language comes from the
    // override.
    EXPECT_EQ(recordedArguments()[5], "auto");
}

TEST_F(WhisperTest, FailuresAndMissingPieces) {
    const auto wav = root / "spk_Ann.wav";
    // Runs a transcription that has to fail and compares the kind of error. The WAV is not
    // created, as the fakes do not read it.
    const auto expectCase = [&](const WhisperTranscriber& transcriber, TranscribeError::Case kind) {
        try {
            transcriber.transcribe(wav, "Ann", {});
            ADD_FAILURE() << "expected an error";
        } catch (const TranscribeError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
        }
    };
    // With tool and model both missing, the tool is reported first. Adding the fake tool then
    // brings out the missing model.
    expectCase(WhisperTranscriber(std::nullopt, locator()), TranscribeError::Case::whisperNotFound);
    fakeTool("exit 0");
    expectCase(WhisperTranscriber(std::nullopt, locator()), TranscribeError::Case::modelNotFound);
    model("ggml-tiny.bin");

    // Twenty log lines with blank ones between them: the last eight non-empty ones.
    fakeTool(
        "i=1; while [ $i -le 20 ]; do echo \"line $i\" >&2; echo >&2; i=$((i+1)); done; exit 1");
    try {
        // Of the 20 numbered lines the last 8 are 13 to 20. Counting the blank lines too would
        // have left just four of them.
        WhisperTranscriber(std::nullopt, locator()).transcribe(wav, "Ann", {});
        ADD_FAILURE() << "the tool failed";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(std::string(error.what()), "whisper-cli failed (1):\nline 13\nline 14\nline "
                                             "15\nline 16\nline 17\nline 18\nline 19\nline 20");
    }
    EXPECT_TRUE(scratch.isEmpty());

    // A signal is no exit status.
    const std::pair<std::string, std::string> signals[]{
        {"kill -KILL $$", "whisper-cli was ended by signal 9 (Killed)"},
        {"echo 'ggml: out of memory' >&2; kill -SEGV $$",
         "whisper-cli was ended by signal 11 (Segmentation fault):\nggml: out of memory"},
    };
    // "$$" is the script's own process id, so it kills itself as a crash would. The colon and the
    // log follow the signal's name if there was output, and without any the sentence ends there.
    for (const auto& [script, text] : signals) {
        fakeTool(script);
        try {
            WhisperTranscriber(std::nullopt, locator()).transcribe(wav, "Ann", {});
            ADD_FAILURE() << "the tool was killed";
        } catch (const TranscribeError& error) {
            EXPECT_EQ(error.kind(), TranscribeError::Case::whisperEndedBySignal);
            EXPECT_EQ(std::string(error.what()), text);
        }
    }
    EXPECT_TRUE(scratch.isEmpty());

    // Success without the JSON file is the file system's not-found error.
    fakeTool("exit 0");
    // Exit status 0 alone does not prove success. The error names the JSON file that was expected,
    // which tells this case apart from output that cannot be parsed.
    try {
        WhisperTranscriber(std::nullopt, locator()).transcribe(wav, "Ann", {});
        ADD_FAILURE() << "no JSON";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.path(), root / "spk_Ann.json");
    }

    // This time the file exists and is valid JSON, but "transcription" is a number.
    fakeTool("echo '{\"transcription\": 1}' > \"$base.json\"");
    expectCase(WhisperTranscriber(std::nullopt, locator()), TranscribeError::Case::parseFailed);
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(WhisperTest, ACancelStopsTheToolPromptly) {
    model("ggml-tiny.bin");
    // exec turns the shell into sleep, so stopping the started process ends the sleep itself and
    // leaves no child running.
    fakeTool("echo started >&2; exec sleep 30");
    // Set by the button thread while the transcription polls it, hence atomic.
    std::atomic<bool> cancelled{false};
    std::atomic<int> polls{0};
    std::chrono::steady_clock::time_point pressed;
    std::thread button([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The time is stored before the flag is set. Whoever sees the flag as true can therefore
        // read `pressed` without a lock.
        pressed = std::chrono::steady_clock::now();
        cancelled = true;
    });
    try {
        WhisperTranscriber(std::nullopt, locator()).transcribe(root / "spk.wav", "Ann", [&] {
            ++polls;
            return cancelled.load();
        });
        // A failure that does not leave the test: FAIL would return with the thread still
        // joinable, and destroying it would end the program.
        ADD_FAILURE() << "the run was cancelled";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(error.kind(), TranscribeError::Case::cancelled);
        EXPECT_EQ(std::string(error.what()), "Transcription cancelled.");
    }
    // Taken before the join, so that waiting for the thread does not count.
    const auto waited = std::chrono::steady_clock::now() - pressed;
    button.join();
    // The tool would sleep for 30 seconds, so a short wait shows that it was stopped and not
    // waited for.
    EXPECT_LT(waited, std::chrono::milliseconds(300));
    // A single poll, made before the start, could not notice a press that comes 300 ms into the
    // run.
    EXPECT_GE(polls.load(), 2);
    EXPECT_TRUE(scratch.isEmpty()) << "the log is removed";
}
