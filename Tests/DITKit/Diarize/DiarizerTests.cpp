/*
 * Checks how diarization output becomes speaker turns, how the Python helper is started, and how
 * its failures are reported. One test feeds text straight to the parser. The others run under a
 * fixture that points the environment at a temporary folder, so models, interpreter and Python
 * package are found there. The real helper script runs against a stub package that records what it
 * was given and answers prepared segments. Where the arguments, an exit status or a signal matter,
 * a small shell script takes the interpreter's place.
 */
#include "DITKit/Diarize/DiarizeError.h"
#include "DITKit/Diarize/Diarizer.h"
#include "DITKit/Diarize/SherpaStub.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WAVFiles.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

// The folder is declared first and so destroyed last, after the members whose values hold paths
// inside it.
class DiarizerTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder root;
    TestSupport::ScratchSpace scratch;
    // Optionals let a test swap a value midway: emplace destroys the object it holds before it
    // builds the next one.
    std::optional<TestSupport::ScopedEnvironmentVariable> dataHome, python, pythonPath, record,
        segments;

    void SetUp() override {
        dataHome.emplace("XDG_DATA_HOME", (root / "data").string());
        python.emplace("BRENLO_PYTHON", "/usr/bin/python3");
        TestSupport::writeFile(root / "stub" / "sherpa_onnx" / "__init__.py",
                               TestSupport::sherpaStubPackage);
        pythonPath.emplace("PYTHONPATH", (root / "stub").string());
        record.emplace("STUB_RECORD", (root / "record.json").string());
    }

    // The model paths follow XDG_DATA_HOME, so SetUp has to run first. Four bytes of text are
    // enough as content, because the stub package never opens the models.
    void placeModels() {
        TestSupport::writeFile(DiarizationModels::segmentation(), "onnx");
        TestSupport::writeFile(DiarizationModels::embedding(), "onnx");
    }

    // Samples chosen to have exact float values after division by 32768: 16384 gives 0.5 and 32767
    // gives 0.999969482421875, so they can be compared as text.
    fs::path wav() {
        const auto path = root / "mix.wav";
        TestSupport::writeFile(
            path, TestSupport::WAV::pcm16(16000, 1, {0, 16384, -32768, 32767, -16384, 8192}));
        return path;
    }

    void answer(const std::string& text) { segments.emplace("STUB_SEGMENTS", text); }
};

} // namespace

TEST(Diarizer, ParsesTheScriptsLines) {
    // Speakers are numbered by first appearance after sorting, not by the printed number. In the
    // unordered case speaker 2 starts at 0.5 and becomes "Speaker 1", and 7 follows at 1.0 as
    // "Speaker 2". Among the odd shapes only the last line counts: repeated and outer spaces are
    // accepted, while tabs, nan, a fractional speaker and a wrong number of fields are not.
    const struct {
        const char* output;
        std::vector<DiarizedTurn> turns;
    } cases[]{
        {"", {}},
        {"\n\n", {}},
        {"0.000 1.500 1\n1.500 3.000 0\n3.000 4.250 1\n",
         {{0, 1.5, "Speaker 1"}, {1.5, 3, "Speaker 2"}, {3, 4.25, "Speaker 1"}}},
        // Printed out of order: sorted by start, equal starts in printed order.
        {"5.000 6.000 2\n1.000 2.000 7\n5.000 5.500 7\r\n0.500 0.900 2",
         {{0.5, 0.9, "Speaker 1"},
          {1, 2, "Speaker 2"},
          {5, 6, "Speaker 1"},
          {5, 5.5, "Speaker 2"}}},
        // Lines of any other shape are skipped.
        {"1.000 2.000\n1.000 2.000 0 9\n1.000 x 0\n1.000 2.000 0.5\n1.000\t2.000\t0\n"
         "nan 1.000 0\n  2.000   3.000   4  \n",
         {{2, 3, "Speaker 1"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Diarizer::parseTurns(c.output), c.turns) << c.output;
    }
}

TEST_F(DiarizerTest, RunsTheRealScriptUnderPython) {
    placeModels();
    // The stub keeps this order even in sort_by_start_time, so the sorted turns below cannot be
    // its doing.
    answer("5.000 7.500 1;0.500 2.000 3;2.000 4.000 1");
    const auto turns = Diarizer().run(wav(), {std::nullopt, 0.5});
    EXPECT_EQ(turns, (std::vector<DiarizedTurn>{
                         {0.5, 2, "Speaker 1"}, {2, 4, "Speaker 2"}, {5, 7.5, "Speaker 2"}}));

    // The record is compared as text. This works because Python dicts keep insertion order, but it
    // also ties the expectations to the order in which the script passes its settings.
    const auto recorded = TestSupport::readFile(root / "record.json");
    const auto expect = [&](const std::string& part) {
        EXPECT_NE(recorded.find(part), std::string::npos) << part << " in " << recorded;
    };
    expect(R"("segmentation": {"pyannote": {"model": ")" +
           DiarizationModels::segmentation().string() + "\"}}");
    expect(R"("embedding": {"model": ")" + DiarizationModels::embedding().string() + "\"}");
    // No speaker count was given (std::nullopt), and the script receives that as -1.
    expect(R"("clustering": {"num_clusters": -1, "threshold": 0.5})");
    expect(R"("min_duration_on": 0.3, "min_duration_off": 0.5)");
    expect(R"("dtype": "float32")");
    // 16-bit samples divided by 32768.
    expect(R"("samples": [0.0, 0.5, -1.0, 0.999969482421875, -0.5, 0.25], "count": 6)");
    EXPECT_TRUE(scratch.isEmpty());

    answer("");
    // A threshold this small shows how the number is formatted: six fixed decimals, as
    // std::to_string prints, would turn it into 0.000000. Python prints the value as 1e-07.
    EXPECT_TRUE(Diarizer().run(wav(), {3, 0.0000001}).empty());
    // The stub opens its record with mode "w", so the file now holds the second run alone.
    const auto second = TestSupport::readFile(root / "record.json");
    EXPECT_NE(second.find(R"("num_clusters": 3, "threshold": 1e-07)"), std::string::npos)
        << "the threshold reaches Python as 0.0000001: " << second;
}

TEST_F(DiarizerTest, ArgumentsAsTheInterpreterReceivesThem) {
    placeModels();
    const auto fake = root / "python3";
    // The fake interpreter writes one argument per line and copies the script while it runs, since
    // the script is gone from the scratch folder afterwards.
    TestSupport::writeScript(fake, "printf '%s\\n' \"$@\" > '" + (root / "arguments").string() +
                                       "'\ncp \"$1\" '" + (root / "script.py").string() + "'");
    python.emplace("BRENLO_PYTHON", fake.string());
    const auto audio = wav();
    Diarizer().run(audio, {2, 0.35});
    const auto arguments = TestSupport::readFile(root / "arguments");
    const auto scriptPath = arguments.substr(0, arguments.find('\n'));
    EXPECT_EQ(fs::path(scriptPath).parent_path(), scratch.path());
    EXPECT_EQ(fs::path(scriptPath).filename().string().rfind("ravuvovu-reda-", 0), 0u);
    EXPECT_EQ(fs::path(scriptPath).extension(), ".py");
    // The positions are the contract with the script: segmentation model, embedding model, audio,
    // threshold, then speaker count.
    EXPECT_EQ(arguments, scriptPath + "\n" + DiarizationModels::segmentation().string() + "\n" +
                             DiarizationModels::embedding().string() + "\n" + audio.string() +
                             "\n0.35\n2\n");
    EXPECT_EQ(TestSupport::readFile(root / "script.py"), Diarizer::helperSource);
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(DiarizerTest, FailuresInTheirOrderAndWords) {
    // Hands back the message for closer checks. If nothing is thrown, it records a failure and
    // returns an empty string, so the remaining cases still run.
    const auto expectCase = [&](DiarizeError::Case kind, const fs::path& audio) {
        try {
            Diarizer().run(audio, {});
            ADD_FAILURE() << "expected an error";
        } catch (const DiarizeError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
            return std::string(error.what());
        }
        return std::string();
    };
    // The audio is missing too, yet the models are what is reported: they are checked first.
    expectCase(DiarizeError::Case::modelsMissing, root / "missing.wav");
    TestSupport::writeFile(DiarizationModels::segmentation(), "onnx");
    EXPECT_FALSE(DiarizationModels::isAvailable()); // one model alone is not enough
    expectCase(DiarizeError::Case::modelsMissing, root / "missing.wav");
    placeModels();
    EXPECT_TRUE(Diarizer().isAvailable());
    EXPECT_EQ(expectCase(DiarizeError::Case::inputNotFound, root / "missing.wav"),
              "Audio not found: " + (root / "missing.wav").string());

    // Debian's Python without the package.
    pythonPath.emplace("PYTHONPATH", (root / "nothing-here").string());
    // Needs a /usr/bin/python3 that has no sherpa_onnx of its own. Only the start of the message
    // is compared, which leaves the install hint free to change.
    const auto text = expectCase(DiarizeError::Case::sherpaNotInstalled, wav());
    EXPECT_EQ(text.rfind("sherpa-onnx not available: ModuleNotFoundError: No module named "
                         "'sherpa_onnx'\nInstall with: ",
                         0),
              0u)
        << text;
    EXPECT_TRUE(scratch.isEmpty());

    // Any other failure carries the last 400 characters of the log.
    const auto fake = root / "python3";
    // Each piece is 10 characters long, so 100 of them make 1000 and the last 400 are pieces 60 to
    // 99.
    TestSupport::writeScript(fake, "i=0; while [ $i -lt 100 ]; do printf 'err%07d' $i >&2; "
                                   "i=$((i+1)); done; exit 3");
    python.emplace("BRENLO_PYTHON", fake.string());
    std::string tail;
    for (int i = 60; i < 100; ++i) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "err%07d", i);
        tail += piece;
    }
    EXPECT_EQ(expectCase(DiarizeError::Case::failed, wav()), "Diarization failed (3):\n" + tail);
    EXPECT_TRUE(scratch.isEmpty());

    // A signal is no exit status.
    TestSupport::writeScript(fake, "echo 'out of memory' >&2; kill -KILL $$");
    EXPECT_EQ(expectCase(DiarizeError::Case::endedBySignal, wav()),
              "Diarization was ended by signal 9 (Killed):\nout of memory\n");
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(DiarizerTest, FindsTheInterpreterByVariableThenFixedFolders) {
    const auto own = root / "venv" / "bin" / "python3";
    TestSupport::writeScript(own, "exit 0");
    python.emplace("BRENLO_PYTHON", own.string());
    EXPECT_EQ(DiarizationModels::python(), own);

    TestSupport::writeFile(root / "plain", "x");
    // Without an execute permission the file named by the variable is passed over, and the search
    // goes on.
    fs::permissions(root / "plain", fs::perms::owner_read);
    python.emplace("BRENLO_PYTHON", (root / "plain").string());
    const auto fallback = DiarizationModels::python();
    // Asserted, because the next lines dereference it.
    ASSERT_TRUE(fallback); // Debian's /usr/bin/python3 at the latest
    EXPECT_NE(*fallback, root / "plain");
    EXPECT_EQ(fallback->filename(), "python3");

    EXPECT_EQ(DiarizationModels::directory(),
              root / "data" / "corvessa" / "models" / "diarization");
    EXPECT_FALSE(DiarizationModels::isAvailable());
}
