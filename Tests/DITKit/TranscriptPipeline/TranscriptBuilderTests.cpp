#include "DITKit/Diarize/DiarizeError.h"
#include "DITKit/Diarize/SherpaStub.h"
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Transcribe/WhisperLocator.h"
#include "DITKit/TranscriptPipeline/DocxTranscriptWriter.h"
#include "DITKit/TranscriptPipeline/TranscriptBuilder.h"
#include "DITKit/Vision/FakeDetector.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

using Phase = TranscribeProgress::Phase;
using PeopleAndFaces = PictureDetector::PeopleAndFaces;

// The two numbers count speakers. In automatic mode both are 0 from the end of probing until the
// lines are merged, as the number of speakers is not settled before that.
TranscribeProgress report(Phase phase, std::optional<std::string> speaker, std::int64_t done,
                          std::int64_t total) {
    return {phase, std::move(speaker), done, total};
}

/// A whisper-cli JSON file of (from ms, to ms, text) entries.
std::string whisperJSON(const std::vector<std::tuple<int, int, std::string>>& entries) {
    // Each text gets a leading blank, so the expected lines, which have none, also show that it is
    // trimmed. The text goes in unescaped: a quotation mark or backslash in a test's line would
    // break the JSON.
    std::string json = R"({"transcription":[)";
    for (const auto& [from, to, text] : entries) {
        // The string ends in "[" just before the first entry, and that decides whether a comma is
        // due.
        json += (json.back() == '[' ? "" : ",") + std::string(R"({"offsets":{"from":)") +
                std::to_string(from) + R"(,"to":)" + std::to_string(to) + R"(},"text":" )" + text +
                R"("})";
    }
    return json + "]}";
}

/// The whole transcription set-up in folders of the test's own: a speech
/// model, the two speaker-separation models, a whisper-cli that answers the
/// lines the test gives for each WAV's name, Debian's Python with the
/// stand-in sherpa-onnx package, a fake picture detector, and a temporary
/// folder that shows what scratch items are left.
class PipelineTest : public ::testing::Test {
protected:
    // Declared ahead of models, whose initial value is built from it; members are initialised in
    // the order of declaration.
    TestSupport::TemporaryFolder root;
    TestSupport::ScratchSpace scratch;
    // Lies under the data home that SetUp sets, which is where the pipeline looks for its models.
    // ChecksComeFirstAndInOrder removes this folder to get the error for a missing model.
    fs::path models = root / "data" / "corvessa" / "models";
    // The guards must outlive SetUp, because the test body runs after it and relies on the same
    // variables.
    std::vector<std::unique_ptr<TestSupport::ScopedEnvironmentVariable>> environment;
    // Shared with the builders that run() makes, so a test can change the fake's answers between
    // two runs through this pointer.
    std::shared_ptr<TestSupport::FakeDetector> detector =
        std::make_shared<TestSupport::FakeDetector>();
    // Not emptied by run(): clear it before comparing the reports of a second run.
    std::vector<TranscribeProgress> reports;

    void set(const std::string& name, const std::string& value) {
        environment.push_back(
            std::make_unique<TestSupport::ScopedEnvironmentVariable>(name, value));
    }

    void SetUp() override {
        set("XDG_DATA_HOME", (root / "data").string());
        // A few bytes do for a model, since the tools that would load it are replaced.
        TestSupport::writeFile(models / "ggml-base.en.bin", "model");
        TestSupport::writeFile(models / "diarization" / "segmentation.onnx", "onnx");
        TestSupport::writeFile(models / "diarization" / "embedding.onnx", "onnx");
        const auto tool = root / "bin" / "whisper-cli";
        // The script takes the output path from the ninth argument, so a new order of
        // whisper-cli's arguments breaks it. It logs the WAV's base name and then copies the lines
        // stored under that name to the place where the pipeline reads the JSON. With no such file
        // cp fails, and an empty transcription is written instead.
        TestSupport::writeScript(tool, "base=$9\nname=$(basename \"$base\")\n"
                                       "echo \"$name\" >> '" +
                                           (root / "whisper-calls").string() +
                                           "'\n"
                                           "cp '" +
                                           (root / "lines").string() +
                                           "'/\"$name.json\" \"$base.json\" 2>/dev/null || "
                                           "echo '{\"transcription\":[]}' > \"$base.json\"");
        set("BRENLO_WHISPER_CLI", tool.string());
        set("BRENLO_PYTHON", "/usr/bin/python3");
        // The module search path is set to the folder above this package, so that importing
        // sherpa_onnx finds it.
        TestSupport::writeFile(root / "stub" / "sherpa_onnx" / "__init__.py",
                               TestSupport::sherpaStubPackage);
        set("PYTHONPATH", (root / "stub").string());
        set("STUB_RECORD", (root / "diarization.json").string());
    }

    // Call this before run(). The name is "spk_" and the speaker for a named track, and "mix" for
    // automatic separation. A second call with the same name replaces the lines.
    void lines(const std::string& wavName,
               const std::vector<std::tuple<int, int, std::string>>& entries) {
        TestSupport::writeFile(root / "lines" / (wavName + ".json"), whisperJSON(entries));
    }

    /// Six seconds of picture and stereo sound; a key frame every second.
    fs::path clip(const std::vector<std::string>& extra = {"-timecode", "01:00:00:00"},
                  const std::string& rate = "25") {
        std::vector<std::string> arguments{"-f", "lavfi", "-i",  "testsrc=size=64x48:rate=" + rate,
                                           "-f", "lavfi", "-i",  "sine=f=440:d=6",
                                           "-t", "6",     "-ac", "2",
                                           "-g", "25"};
        // The extra options follow the inputs, so they apply to the output file. Passing an empty
        // list drops the default timecode.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return TestSupport::makeMedia(root / "clip.mov", arguments);
    }

    TranscribeRequest request(const fs::path& input) {
        TranscribeRequest made;
        made.input = input;
        // This folder does not exist yet, so a successful run has to create it, and its absence
        // after a failure shows that nothing got as far as writing.
        made.outputDirectory = root / "out" / "new";
        return made;
    }

    TranscriptBuilder::Result run(const TranscribeRequest& made,
                                  std::function<bool()> isCancelled = {}) {
        TranscriptBuilder builder(std::move(isCancelled), detector);
        return builder.run(made, [&](const TranscribeProgress& each) { reports.push_back(each); });
    }
};

} // namespace

namespace DITKit {
// Google Test finds PrintTo by argument-dependent lookup, so both overloads must stand in the
// namespace of the types they print. In the unnamed namespace above they would be passed over.
void PrintTo(const TranscribeProgress& progress, std::ostream* out) {
    *out << rawValue(progress.phase) << "(" << progress.speaker.value_or("-") << ", "
         << progress.speakersDone << "/" << progress.totalSpeakers << ")";
}
void PrintTo(const TranscriptSegment& line, std::ostream* out) {
    *out << "{" << line.speaker << " " << line.startSeconds << "-" << line.endSeconds << " \""
         << line.text << "\"}";
}
} // namespace DITKit

TEST(TranscriptBuilder, MergeOrdersByStartThenSpeaker) {
    const std::vector<TranscriptSegment> alice{{"Alice", 0, 1, "a0"}, {"Alice", 5, 6, "a5"}};
    const std::vector<TranscriptSegment> bob{{"Bob", 2, 3, "b2"}, {"Bob", 5, 6, "b5"}};
    // Bob's list goes in first, so the result cannot come from the input order. At 5 s both start
    // a line, and Alice leads by name.
    EXPECT_EQ(TranscriptBuilder::merge({bob, alice}),
              (std::vector<TranscriptSegment>{alice[0], bob[0], alice[1], bob[1]}));
    // Equal start and speaker keep their order; names compare by code points after composition.
    const std::vector<TranscriptSegment> first{{"Z", 1, 2, "first"}, {"Z", 1, 3, "second"}};
    // The first name is an e with a combining accent, which composes to U+00E9. That makes it a
    // prefix of the second name, and the shorter one sorts first. Z is U+005A and so comes before
    // both.
    const std::vector<TranscriptSegment> accents{{"e\u0301", 1, 2, "decomposed"},
                                                 {"\u00e9a", 1, 2, "composed"}};
    EXPECT_EQ(TranscriptBuilder::merge({first, accents}),
              (std::vector<TranscriptSegment>{first[0], first[1], accents[0], accents[1]}));
    EXPECT_TRUE(TranscriptBuilder::merge({}).empty());
}

// The longest overlap decides. Without one it is the nearest turn, measured from the middle of the
// line: for 30 to 31 the middle is 30.5, which is 5.5 from the end at 25 and 9.5 from the start at
// 40. A tie goes to the turn listed first.
TEST(TranscriptBuilder, AssignGivesEachLineItsTurn) {
    const std::vector<DiarizedTurn> adjacent{{0, 10.5, "Speaker 1"}, {10.5, 20, "Speaker 2"}};
    const std::vector<DiarizedTurn> apart{{0, 25, "Speaker 1"}, {40, 50, "Speaker 2"}};
    const struct {
        std::vector<DiarizedTurn> turns;
        TranscriptSegment line;
        std::string speaker;
    } cases[]{
        {adjacent, {"", 10, 12, "x"}, "Speaker 2"},    // overlap 1.5 against 0.5
        {adjacent, {"", 9.5, 11.5, "x"}, "Speaker 1"}, // equal overlaps: the first turn
        {apart, {"", 30, 31, "x"}, "Speaker 1"},       // distance 5.5 against 9.5
        {apart, {"", 35, 36, "x"}, "Speaker 2"},       // 10.5 against 4.5
        {apart, {"", 32.5, 32.5, "x"}, "Speaker 1"},   // equally near: the first turn
        {apart, {"", 60, 61, "x"}, "Speaker 2"},
        {{{5, 5, "Speaker 1"}, {6, 6, "Speaker 2"}}, {"", 6, 6, "x"}, "Speaker 2"},
    };
    // In the last case the turns and the line have no length, so no overlap can be above zero and
    // the distance decides, 1 against 0.
    for (const auto& c : cases) {
        const auto assigned = TranscriptBuilder::assign({c.line}, c.turns);
        ASSERT_EQ(assigned.size(), 1u);
        EXPECT_EQ(assigned[0].speaker, c.speaker) << c.line.startSeconds;
        EXPECT_EQ(assigned[0].text, "x");
    }
    // With no turns the lines come back as they were, and one that already has a speaker keeps it.
    const std::vector<TranscriptSegment> unchanged{{"", 1, 2, "a"}, {"Old", 3, 4, "b"}};
    EXPECT_EQ(TranscriptBuilder::assign(unchanged, {}), unchanged);
    EXPECT_TRUE(TranscriptBuilder::assign({}, adjacent).empty());
    // Speakers are listed by their first turn and once each, so the later turn of Speaker 2 adds
    // nothing.
    EXPECT_EQ(TranscriptBuilder::orderedSpeakers(
                  {{0, 1, "Speaker 2"}, {1, 2, "Speaker 1"}, {2, 3, "Speaker 2"}}),
              (std::vector<std::string>{"Speaker 2", "Speaker 1"}));
}

TEST_F(PipelineTest, SpeakerTracksEndToEnd) {
    lines("spk_Alice", {{0, 1000, "Morning."}, {5000, 6000, "See you."}});
    // A line in brackets is a sound, so it loses Bob's name and becomes Sound. That leaves "Bye."
    // as Bob's longest line, though the laughter lasts longer.
    lines("spk_Bob", {{2000, 3000, "(laughter)"}, {5000, 5800, "Bye."}});
    detector->text = [](const Image&) {
        return std::vector<PictureDetector::TextObservation>{{{0.1, 0.7, 0.8, 0.2}, {"SCENE 12A"}},
                                                             {{0.1, 0.3, 0.8, 0.2}, {"TAKE 3"}}};
    };
    detector->people = [](const Image&) {
        return PeopleAndFaces{{{0, 0, 1, 1}}, 1};
    };
    auto made = request(clip());
    made.speakers = {{"Alice", 0, std::nullopt}, {"Bob", 1, std::nullopt}};
    made.readSlate = true;
    made.appearanceHints = true;
    const auto result = run(made);

    // The number of finished speakers goes up when a track's transcription is over, so Bob's
    // extraction is the first report with 1 of 2.
    EXPECT_EQ(reports, (std::vector<TranscribeProgress>{
                           report(Phase::probing, std::nullopt, 0, 2),
                           report(Phase::extracting, "Alice", 0, 2),
                           report(Phase::transcribing, "Alice", 0, 2),
                           report(Phase::extracting, "Bob", 1, 2),
                           report(Phase::transcribing, "Bob", 1, 2),
                           report(Phase::merging, std::nullopt, 2, 2),
                           report(Phase::slate, std::nullopt, 2, 2),
                           report(Phase::appearance, "Alice", 2, 2),
                           report(Phase::appearance, "Bob", 2, 2),
                           report(Phase::writing, std::nullopt, 2, 2),
                           report(Phase::done, std::nullopt, 2, 2),
                       }));
    const auto& transcript = result.transcript;
    EXPECT_EQ(transcript.segments, (std::vector<TranscriptSegment>{
                                       {"Alice", 0, 1, "Morning."},
                                       {"Sound", 2, 3, "(laughter)"},
                                       {"Alice", 5, 6, "See you."},
                                       {"Bob", 5, 5.8, "Bye."},
                                   }));
    // One hour at 25 fps is 3600 times 25, or 90000 frames, the 01:00:00:00 written into the clip.
    EXPECT_EQ(transcript.startTimecode, Timecode(90000, FrameRate::fps25));
    EXPECT_EQ(transcript.frameRate, FrameRate::fps25);
    EXPECT_EQ(transcript.sourceName, "clip.mov");
    ASSERT_TRUE(transcript.slate);
    EXPECT_EQ(transcript.slate->scene, "12A");
    EXPECT_EQ(transcript.slate->take, "3");
    // Each in the middle of the speaker's longest line (Alice's first of two equal ones).
    ASSERT_EQ(transcript.appearances.size(), 2u);
    // The middle of 0 to 1 s is 12.5 frames, rounded up to 13. Bob's line from 5 to 5.8 s has its
    // middle at 5.4 s, frame 135, which is 5 s and 10 frames.
    EXPECT_EQ(transcript.appearances.at("Alice").atTimecode, "01:00:00:13");
    EXPECT_EQ(transcript.appearances.at("Bob").atTimecode, "01:00:05:10");
    EXPECT_EQ(transcript.appearances.at("Bob").peopleCount, 1);

    EXPECT_EQ(result.document, root / "out" / "new" / "clip_transcript.docx");
    // The file must hold the very transcript that run() returned, so the writer's XML for it
    // serves as the expected text.
    EXPECT_EQ(TestSupport::runTool("/usr/bin/unzip",
                                   {"-p", result.document.string(), "word/document.xml"}),
              DocxTranscriptWriter::documentXML(transcript));
    // One call for each track, in the order of the request.
    EXPECT_EQ(TestSupport::readFile(root / "whisper-calls"), "spk_Alice\nspk_Bob\n");
    EXPECT_TRUE(scratch.isEmpty());

    // A second run replaces the document.
    lines("spk_Alice", {{0, 1000, "Again."}});
    made.readSlate = false;
    made.appearanceHints = false;
    const auto again = run(made);
    EXPECT_NE(
        TestSupport::runTool("/usr/bin/unzip", {"-p", again.document.string(), "word/document.xml"})
            .find("Again."),
        std::string::npos);
    EXPECT_FALSE(again.transcript.slate);
    EXPECT_TRUE(again.transcript.appearances.empty());
}

TEST_F(PipelineTest, AutomaticSpeakersEndToEnd) {
    // The separation gives 4 to 8 s to cluster 0 and 0 to 4 s to cluster 1. Names follow the time
    // of the first turn, not the cluster number, so the early turn is Speaker 1. "Hi." overlaps
    // that one by 0.5 s and the later one by 1 s, which makes it Speaker 2's.
    lines("mix", {{500, 2000, "Hello."}, {3500, 5000, "Hi."}, {9000, 10000, "[music]"}});
    set("STUB_SEGMENTS", "4.000 8.000 0;0.000 4.000 1");
    detector->people = [](const Image&) {
        return PeopleAndFaces{{}, 3};
    };
    auto made = request(clip());
    // With diarize set this track is not transcribed, and no line carries its name. It still
    // counts in the probing report, hence the total of 1 there.
    made.speakers = {{"Ignored", 0, std::nullopt}};
    made.diarize = DiarizationOptions{std::nullopt, 0.5};
    made.appearanceHints = true;
    const auto result = run(made);

    EXPECT_EQ(reports, (std::vector<TranscribeProgress>{
                           report(Phase::probing, std::nullopt, 0, 1),
                           report(Phase::countingPeople, std::nullopt, 0, 0),
                           report(Phase::diarizing, std::nullopt, 0, 0),
                           report(Phase::transcribing, std::nullopt, 0, 0),
                           report(Phase::merging, std::nullopt, 2, 2),
                           report(Phase::appearance, "Speaker 1", 2, 2),
                           report(Phase::appearance, "Speaker 2", 2, 2),
                           report(Phase::writing, std::nullopt, 2, 2),
                           report(Phase::done, std::nullopt, 2, 2),
                       }));
    // The music line lies after both turns, yet it is named for its kind and not for the nearest
    // speaker.
    EXPECT_EQ(result.transcript.segments, (std::vector<TranscriptSegment>{
                                              {"Speaker 1", 0.5, 2, "Hello."},
                                              {"Speaker 2", 3.5, 5, "Hi."},
                                              {"\u266A Music", 9, 10, "[music]"},
                                          }));
    // Three faces on every sampled frame: the separation looks for three speakers.
    const auto record = TestSupport::readFile(root / "diarization.json");
    EXPECT_NE(record.find(R"("num_clusters": 3, "threshold": 0.5)"), std::string::npos) << record;
    // The mix is transcribed in one call, however many speakers are found.
    EXPECT_EQ(TestSupport::readFile(root / "whisper-calls"), "mix\n");
    EXPECT_EQ(result.transcript.appearances.at("Speaker 2").faceCount, 3);
    EXPECT_TRUE(scratch.isEmpty());

    // A number of speakers given: no people count.
    reports.clear();
    made.diarize = DiarizationOptions{2, 0.5};
    made.appearanceHints = false;
    run(made);
    // The reports were cleared, so index 1 is this run's second report, where counting people
    // stood before.
    EXPECT_EQ(reports[1], report(Phase::diarizing, std::nullopt, 0, 0));
    EXPECT_NE(TestSupport::readFile(root / "diarization.json").find(R"("num_clusters": 2)"),
              std::string::npos);

    // Nobody on camera: the threshold decides.
    detector->people = [](const Image&) {
        return PeopleAndFaces{};
    };
    made.diarize = DiarizationOptions{std::nullopt, 0.5};
    run(made);
    // A count of zero people is not passed on as a number of clusters; -1 goes to the separation
    // instead.
    EXPECT_NE(TestSupport::readFile(root / "diarization.json").find(R"("num_clusters": -1)"),
              std::string::npos);
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PipelineTest, AutoDetectHearsEveryChannelOfEveryStream) {
    // A whisper-cli that hears: one line when the WAV is not silent, none
    // when it is. The dialogue is on one channel or stream alone.
    const auto hearing = root / "bin" / "hearing-whisper";
    // The samples are 16-bit, and a peak over 300, about one percent of full scale, counts as
    // speech. The voice peaks at half of full scale, about 16384; even averaged over eight
    // channels it would leave some 2048. The paths are found by their flags, not by position as in
    // the fixture's script.
    TestSupport::writeFile(hearing,
                           "#!/usr/bin/python3\n"
                           "import json, struct, sys, wave\n"
                           "args = sys.argv[1:]\n"
                           "with wave.open(args[args.index('-f') + 1]) as w:\n"
                           "    frames = w.readframes(w.getnframes())\n"
                           "samples = struct.unpack('<%dh' % (len(frames) // 2), frames)\n"
                           "heard = max(map(abs, samples), default=0) > 300\n"
                           "lines = [{'offsets': {'from': 500, 'to': 1500}, 'text': 'We hear "
                           "you.'}] if heard else []\n"
                           "with open(args[args.index('-of') + 1] + '.json', 'w') as out:\n"
                           "    json.dump({'transcription': lines}, out)\n");
    // The script is started directly through its first line, so it needs the execute permission.
    fs::permissions(hearing, fs::perms::owner_all);
    set("BRENLO_WHISPER_CLI", hearing.string());
    set("STUB_SEGMENTS", "0.000 2.000 0");

    const std::string voice = "0.5*sin(2*PI*300*t)";
    const auto picture =
        std::vector<std::string>{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=2"};
    // In aevalsrc a bar separates the channels, so "0|0" is two silent channels and "0" a single
    // one.
    const auto sound = [](const std::string& channels) {
        return std::vector<std::string>{"-f", "lavfi", "-i",
                                        "aevalsrc=" + channels + ":s=48000:d=2"};
    };
    // Flattens the parts into one argument list. The inputs must keep their order, because the
    // -map numbers refer to it: in the second clip 1:a is the silent microphone and 2:a the voice.
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } clips[]{
        // Eight channels, the voice on the fourth (which a surround down-mix drops).
        {"eight.mov", join({picture,
                            sound("0|0|0|" + voice + "|0|0|0|0"),
                            {"-map", "0:v", "-map", "1:a", "-c:a", "pcm_s16le"}})},
        // Two microphones as two streams, the voice on the second.
        {"two-streams.mov",
         join({picture,
               sound("0"),
               sound(voice),
               {"-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:a", "pcm_s16le"}})},
    };
    for (const auto& each : clips) {
        // Both clips go through the same checks, so a failure has to name the one it belongs to.
        SCOPED_TRACE(each.name);
        auto made = request(TestSupport::makeMedia(root / each.name, each.arguments));
        // Asking for one speaker spares the run the people count.
        made.diarize = DiarizationOptions{1, 0.5};
        made.readSlate = false;
        const auto result = run(made);
        EXPECT_EQ(result.transcript.segments,
                  (std::vector<TranscriptSegment>{{"Speaker 1", 0.5, 1.5, "We hear you."}}));
    }

    // Silence throughout: no transcript passes for a result.
    auto silent = request(TestSupport::makeMedia(
        root / "silent.mov",
        join({picture, sound("0|0"), {"-map", "0:v", "-map", "1:a", "-c:a", "pcm_s16le"}})));
    silent.diarize = DiarizationOptions{1, 0.5};
    try {
        run(silent);
        // ADD_FAILURE lets the test go on, so the checks after the handler still run.
        ADD_FAILURE() << "an empty transcript came back as a result";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(error.kind(), TranscribeError::Case::noSpeechFound);
        EXPECT_EQ(std::string(error.what()),
                  "No speech was found in silent.mov. No document was written.");
    }
    // The runs above have already made the output folder, so the document is looked for and not
    // the folder.
    EXPECT_FALSE(fs::exists(silent.outputDirectory / "silent_transcript.docx"));
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PipelineTest, TracksWithoutALineAreNoTranscript) {
    // The default stand-in answers no lines for a WAV it has none for.
    auto made = request(clip());
    made.speakers = {{"Alice", 0, std::nullopt}, {"Bob", 1, std::nullopt}};
    try {
        run(made);
        ADD_FAILURE() << "an empty transcript came back as a result";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "No speech was found in clip.mov. No document was written.");
    }
    // This is the test's first run, so even the folder must be absent: the lack of lines is
    // noticed before it is made.
    EXPECT_FALSE(fs::exists(made.outputDirectory));
    EXPECT_TRUE(scratch.isEmpty());
}

// Without turns there is nobody to assign, so speech keeps an empty speaker, while a sound still
// becomes Sound. Lines without speakers make a valid transcript; having no lines at all is the
// error.
TEST_F(PipelineTest, NoTurnsLeaveTheLinesWithoutSpeakers) {
    lines("mix", {{0, 1000, "Who said this?"}, {1000, 2000, "(door slams)"}});
    set("STUB_SEGMENTS", "");
    auto made = request(clip());
    made.diarize = DiarizationOptions{1, 0.5};
    // Hints are asked for, but with no speaker there is nobody to sample, so the appearance phase
    // must not be reported.
    made.appearanceHints = true;
    const auto result = run(made);
    EXPECT_EQ(result.transcript.segments,
              (std::vector<TranscriptSegment>{{"", 0, 1, "Who said this?"},
                                              {"Sound", 1, 2, "(door slams)"}}));
    // The total counts the speakers found, here none, and not the one asked for.
    EXPECT_EQ(reports.back(), report(Phase::done, std::nullopt, 0, 0));
    for (const auto& each : reports) {
        EXPECT_NE(each.phase, Phase::appearance);
    }
}

// The moment decides what cancelling does. Before the tracks are read it throws and leaves nothing
// behind; during the appearance sampling it gives up the hints and keeps the transcript, which is
// complete by then.
TEST_F(PipelineTest, Cancellation) {
    const auto source = clip();
    auto made = request(source);
    made.speakers = {{"Alice", 0, std::nullopt}, {"Bob", 1, std::nullopt}};
    made.appearanceHints = true;
    lines("spk_Alice", {{0, 1000, "Morning."}});
    lines("spk_Bob", {{2000, 3000, "Hello."}});

    // Before the first track: nothing is written.
    try {
        run(made, [] { return true; });
        FAIL() << "cancelled";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(error.kind(), TranscribeError::Case::cancelled);
    }
    // The probing report still comes, although the callback says yes from the start; the run stops
    // before the first extraction.
    EXPECT_EQ(reports, std::vector<TranscribeProgress>{report(Phase::probing, std::nullopt, 0, 2)});
    EXPECT_FALSE(fs::exists(made.outputDirectory));
    EXPECT_TRUE(scratch.isEmpty());

    // During the appearance sampling: the document is still written.
    reports.clear();
    // Atomic, so that it may be read on a different thread from the one that sets it.
    std::atomic<bool> pressed{false};
    // Built here and not through run(), because the progress callback has to set the flag as well
    // as record.
    TranscriptBuilder builder([&] { return pressed.load(); }, detector);
    const auto result = builder.run(made, [&](const TranscribeProgress& each) {
        reports.push_back(each);
        if (each.phase == Phase::appearance) {
            pressed = true;
        }
    });
    EXPECT_TRUE(fs::exists(result.document));
    EXPECT_TRUE(result.transcript.appearances.empty());
    // Alice's report sets the flag, so Bob's must not follow.
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const auto& each) { return each.phase == Phase::appearance; }),
              1);
    EXPECT_EQ(reports.back().phase, Phase::done);
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PipelineTest, ChecksComeFirstAndInOrder) {
    // Catches TranscribeError alone; an exception of another type leaves the lambda and fails the
    // test.
    const auto expectCase = [&](const TranscribeRequest& made, TranscribeError::Case kind) {
        try {
            run(made);
            ADD_FAILURE() << "expected an error";
        } catch (const TranscribeError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
        }
    };
    // No tracks and no separation: even a missing clip says so first.
    expectCase(request(root / "missing.mov"), TranscribeError::Case::noSpeakers);
    auto made = request(root / "missing.mov");
    made.speakers = {{"Alice", 0, std::nullopt}};
    expectCase(made, TranscribeError::Case::inputNotFound);

    made.input = clip();
    // The override points at a file that exists, so it cannot be the cause of the error.
    made.modelOverride = root / "own-model.bin";
    TestSupport::writeFile(*made.modelOverride, "model");
    fs::remove_all(models);
    expectCase(made, TranscribeError::Case::modelNotFound); // the default model must be there
    set("BRENLO_WHISPER_CLI", (root / "no-tool").string());
    // The locator may find a tool elsewhere on the machine when the variable leads nowhere, and
    // then this case cannot be tested.
    if (!WhisperLocator().whisperCLI()) {
        // The models are still gone at this point, so this error also shows that the tool is
        // looked for before the model.
        expectCase(made, TranscribeError::Case::whisperNotFound);
    }
    // No report in any of these runs means that the checks come before probing.
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PipelineTest, FailuresLeaveNoScratchBehind) {
    auto made = request(clip());
    made.speakers = {{"Alice", 0, std::nullopt}};
    // Overwrites the fixture's script in place, so the environment setting still leads to it. Exit
    // code and standard error both appear in the message.
    TestSupport::writeScript(root / "bin" / "whisper-cli", "echo 'model is corrupt' >&2; exit 2");
    try {
        run(made);
        FAIL() << "the speech tool failed";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(std::string(error.what()), "whisper-cli failed (2):\nmodel is corrupt");
    }
    EXPECT_FALSE(fs::exists(made.outputDirectory));
    EXPECT_TRUE(scratch.isEmpty());

    made.diarize = DiarizationOptions{2, 0.5};
    set("PYTHONPATH", (root / "nothing").string());
    // The failing speech tool is still in place, so a DiarizeError shows that the separation runs
    // before the transcription.
    EXPECT_THROW(run(made), DiarizeError);
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(PipelineTest, StartTimecodes) {
    const auto source = clip({}, "24000/1001"); // no timecode
    auto made = request(source);
    made.speakers = {{"Ann", std::nullopt, std::nullopt}, {"Ann", 1, std::nullopt}};
    lines("spk_Ann", {{4000, 5000, "Once."}});
    made.appearanceHints = true;
    detector->people = [](const Image&) {
        return PeopleAndFaces{{}, 1};
    };
    auto result = run(made);
    // A clip without a timecode starts at frame 0, counted at its own rate.
    EXPECT_EQ(result.transcript.startTimecode, Timecode(0, FrameRate::fps23_976));
    EXPECT_EQ(result.transcript.frameRate, FrameRate::fps23_976);
    // Two tracks of one name: one speaker in the transcript, sampled twice.
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const auto& each) { return each.phase == Phase::appearance; }),
              2);
    EXPECT_EQ(result.transcript.appearances.size(), 1u);
    EXPECT_EQ(result.transcript.segments.size(), 2u);

    // The override replaces the start but not the clip's rate, and the labels count at the
    // override's rate. The middle of 4 to 5 s is 112.5 frames at 25 fps, rounded to 113, which is
    // 4 s and 13 frames; at 23.976 it would be frame 108.
    made.startTimecodeOverride = Timecode(90000, FrameRate::fps25);
    result = run(made);
    EXPECT_EQ(result.transcript.startTimecode, Timecode(90000, FrameRate::fps25));
    EXPECT_EQ(result.transcript.frameRate, FrameRate::fps23_976);
    EXPECT_EQ(result.transcript.appearances.at("Ann").atTimecode, "01:00:04:13");
}
