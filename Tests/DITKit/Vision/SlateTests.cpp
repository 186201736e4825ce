/*
 * Tests slate reading at three levels: turning recognised lines into fields, choosing among
 * sampled frames, and recognising text drawn into real clips. The parser cases are tables run
 * through one check that compares all eight fields, so an unexpected field fails just as a missing
 * one does. The reader tests generate short clips, then either script the detector's answer for
 * each call or let the real recogniser work. They also check that the scratch space is empty after
 * reading.
 */
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Vision/FakeDetector.h"
#include "DITKit/Vision/OpenCVTesseractDetector.h"
#include "DITKit/Vision/SlateParser.h"
#include "DITKit/Vision/SlateReader.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Pairs each value with its name, so that a failed comparison shows which field differs. The raw
// lines are left out and need a check of their own.
Fields fieldsOf(const SlateInfo& slate) {
    return {{"production", slate.production},
            {"roll", slate.roll},
            {"scene", slate.scene},
            {"take", slate.take},
            {"director", slate.director},
            {"camera", slate.camera},
            {"date", slate.date},
            {"fps", slate.fps}};
}

/// The eight fields with the given ones present.
Fields expected(std::map<std::string, std::string> present) {
    // Starting from an empty slate gives the same names in the same order as a parsed one, so the
    // two lists compare directly. Keys in `present` must be spelt as in `fieldsOf`; others are
    // dropped.
    Fields fields = fieldsOf(SlateInfo{});
    for (auto& [name, value] : fields) {
        if (auto found = present.find(name); found != present.end()) {
            value = found->second;
        }
    }
    return fields;
}

/// Recognised lines and the fields they are to give.
struct ParseCase {
    std::vector<std::string> lines;
    std::map<std::string, std::string> fields;
};

// Every case runs even after a failure, and the bracketed input lines are added to the message to
// tell the cases apart.
void expectParsed(const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& text : c.lines) {
            shown += "[" + text + "]";
        }
        EXPECT_EQ(fieldsOf(SlateParser::parse(c.lines)), expected(c.fields)) << shown;
    }
}

PictureDetector::TextObservation line(double top, std::string text) {
    return {{0.1, top - 0.1, 0.8, 0.1}, {std::move(text)}};
}

} // namespace

TEST(SlateParser, ReadsTheFieldsAsThePatternsGiveThem) {
    // A field not named in a case must be absent from the result. In "SC/TK/ 12-3" the slash after
    // TK keeps the take's own pattern from matching, so the combined pattern supplies both 12 and
    // 3. The sixty letters after DIR show the length limit: 41 are kept.
    expectParsed({
        {{"SCENE 12A", "TAKE 3", "ROLL A001"}, {{"scene", "12A"}, {"take", "3"}, {"roll", "A001"}}},
        {{"scene 5", "tk 2"}, {{"scene", "5"}, {"take", "2"}}}, // the value keeps its case
        {{"sc 7b"}, {{"scene", "7b"}}},
        {{"SCENE", "14"}, {{"scene", "14"}}}, // the value on the next line
        // The take's own pattern reads "TK 4B" (and "TAKE: 9"), the leftmost
        // take in the text; the combined pattern then fills only the scene.
        {{"SC/TK 4B-2"}, {{"scene", "4B"}, {"take", "4B"}}},
        {{"SC/TK 4B-2", "TAKE 7"}, {{"scene", "4B"}, {"take", "4B"}}},
        {{"TAKE 7", "SC/TK 4B-2"}, {{"scene", "4B"}, {"take", "7"}}},
        {{"SCENE/TAKE: 9/4"}, {{"scene", "9"}, {"take", "9"}}},
        {{"SC/TK/ 12-3"}, {{"scene", "12"}, {"take", "3"}}},
        {{"23.976 FPS"}, {{"fps", "23.976"}}},
        {{"25P"}, {{"fps", "25"}}},
        {{"FPS: 24"}, {{"fps", "24"}}},
        {{"FRAME RATE 48"}, {{"fps", "48"}}},
        {{"DATE: 2024-03-12"}, {{"date", "2024-03-12"}}},
        {{"shot 12/03/2024 at night"}, {{"date", "12/03/2024"}}},
        {{"DIRECTOR: Jane Smith-Lee", "CAMERA Kim"},
         {{"director", "Jane Smith-Lee"}, {"camera", "Kim"}}},
        {{"DIR: " + std::string(60, 'x')}, {{"director", std::string(41, 'x')}}},
        {{"DP: R. Deakins"}, {{"camera", "R. Deakins"}}},
        {{"PROD: Ash Valley", "ROLL: B12"}, {{"production", "Ash Valley"}, {"roll", "B12"}}},
        {{"TITLE The Long Night"}, {{"production", "The Long Night"}}},
        {{"CAM ROLL #A7"}, {{"roll", "A7"}}},
        {{"hello", "world"}, {}},
        {{}, {}},
    });
}

TEST(SlateParser, ReadsOAsZeroAndIAsOneOnlyWhereADigitIsMeant) {
    // A small l counts as a one as well, so "A0l2" gives A012. Only the number is corrected: the
    // leading letter keeps its form and case, as "aoo2" giving a002 shows. In "SC/TK 4B-I2" the
    // take is still 4B, because the take's own pattern goes first.
    expectParsed({
        // As text recognition misreads a slate's ROLL A002 and TAKE 10.
        {{"ROLL A0O2"}, {{"roll", "A002"}}},
        {{"ROLL AOO2"}, {{"roll", "A002"}}},
        {{"roll aoo2"}, {{"roll", "a002"}}},
        {{"ROLL A0l2"}, {{"roll", "A012"}}},
        {{"TAKE 1O"}, {{"take", "10"}}},
        {{"TAKE l2"}, {{"take", "12"}}},
        {{"TAKE I0"}, {{"take", "10"}}},
        {{"SCENE I4B"}, {{"scene", "14B"}}},
        {{"SCENE 1O"}, {{"scene", "10"}}},
        {{"SC/TK 4B-I2"}, {{"scene", "4B"}, {"take", "4B"}}},
        {{"SCENE/TAKE: I2/O3"}, {{"scene", "12"}, {"take", "12"}}},
        // Where a letter is meant it stays as written.
        {{"ROLL B002", "SCENE 14B"}, {{"roll", "B002"}, {"scene", "14B"}}},
        {{"ROLL OB12"}, {{"roll", "OB12"}}},
        {{"PROD: OLIO", "DIR: IONA LI"}, {{"production", "OLIO"}, {"director", "IONA LI"}}},
        // A number needs one true digit: these are words, not numbers.
        {{"TAKE OK"}, {}},
        {{"ROLL IOIO"}, {}},
        {{"SCENE OIL"}, {}},
    });
}

TEST(SlateParser, RawLinesAreTheCleanedLines) {
    // Lines are trimmed at both ends and blank ones dropped, but spaces inside a line stay. "TAKE
    // 3" keeps both of its spaces and still gives a take, hence the count of two.
    const auto slate = SlateParser::parse({"  SCENE 12A\t", "", " \t ", "TAKE  3"});
    EXPECT_EQ(slate.rawLines, (std::vector<std::string>{"SCENE 12A", "TAKE  3"}));
    EXPECT_EQ(slate.fieldCount(), 2);
    EXPECT_TRUE(SlateParser::parse({}).rawLines.empty());
}

namespace {

// Source clips go into `folder`, apart from the scratch space, so the emptiness checks see only
// what reading leaves behind.
class SlateReaderTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    /// Scratch items land here, so the test sees what is left.
    TestSupport::ScratchSpace scratch;

    /// A white clip with a key frame every second, so that grabs seek fast.
    fs::path clip(const std::string& name, double seconds, const std::string& filter = "",
                  const std::string& size = "320x180") {
        // The key frame interval of 25 matches the rate `r=25`; the two must change together to
        // keep one key frame a second.
        std::vector<std::string> arguments{
            "-f", "lavfi", "-i", "color=c=white:s=" + size + ":r=25:d=" + std::to_string(seconds),
            "-g", "25"};
        if (!filter.empty()) {
            arguments.insert(arguments.end(), {"-vf", filter});
        }
        return TestSupport::makeMedia(folder / name, arguments);
    }
};

} // namespace

TEST_F(SlateReaderTest, KeepsTheFirstFrameWithTheMostFields) {
    const auto source = clip("head.mov", 10);
    auto detector = std::make_shared<TestSupport::FakeDetector>();
    // Counts calls to the recogniser, not positions in the clip. The lambda holds it by reference,
    // so setting it replays the script from another point.
    int frame = 0;
    // Frames yield 0, 2, 4, 4 (other scene), 1 fields; then nothing.
    detector->text = [&](const Image&) -> std::vector<PictureDetector::TextObservation> {
        switch (frame++) {
        case 1:
            return {line(0.9, "SCENE 1"), line(0.7, "TAKE 1")};
        case 2:
            return {line(0.9, "SCENE 2"), line(0.7, "TAKE 2"), line(0.5, "ROLL A2"),
                    line(0.3, "25 FPS")};
        case 3:
            return {line(0.9, "SCENE 3"), line(0.7, "TAKE 3"), line(0.5, "ROLL A3"),
                    line(0.3, "24 FPS")};
        case 4:
            return {line(0.9, "TAKE 4")};
        default:
            return {line(0.9, "no fields here")};
        }
    };
    const SlateReader reader(FrameGrabber{}, VisionAnalyzer(detector));
    // Calls 2 and 3 both give four fields and the earlier one wins, so a later frame needs
    // strictly more fields to replace the best. The eight calls show that a good frame does not
    // end the search early.
    const auto slate = reader.read(source, 10, 8, {});
    ASSERT_TRUE(slate);
    EXPECT_EQ(slate->scene, "2");
    EXPECT_EQ(slate->fps, "25");
    EXPECT_EQ(slate->rawLines,
              (std::vector<std::string>{"SCENE 2", "TAKE 2", "ROLL A2", "25 FPS"}));
    EXPECT_EQ(detector->textCalls, 8);
    EXPECT_TRUE(scratch.isEmpty());

    // A cancel before the third frame keeps the best so far.
    frame = 0;
    int polls = 0;
    // The poll first answers true on its third call. By then the frames without fields and with
    // scene 1 have been read, so scene 1 is the best.
    EXPECT_EQ(reader.read(source, 10, 8, [&] { return ++polls > 2; })->scene, "1");

    // Samples past the end of a short clip fail to grab and are skipped.
    frame = 1;
    // The script now starts at its scene 1 answer, which goes to the single frame that can be
    // grabbed. The call count is cleared so that it covers this read alone.
    detector->textCalls = 0;
    const auto shortClip = clip("short.mov", 1);
    EXPECT_EQ(reader.read(shortClip, 10, 8, {})->scene, "1");
    EXPECT_EQ(detector->textCalls, 1);

    frame = 10;
    // Text was recognised in these frames, but without a single field there is no slate to return.
    EXPECT_EQ(reader.read(source, 10, 8, {}), std::nullopt);
    EXPECT_TRUE(scratch.isEmpty());

    // With a lookup that finds no program, the read throws, unlike a failed grab of one frame,
    // which is skipped.
    try {
        SlateReader(
            FrameGrabber(FFmpegLocator([](const std::string&) { return std::nullopt; }, {})),
            VisionAnalyzer(detector))
            .read(source, 10, 8, {});
        FAIL() << "no ffmpeg";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(error.kind(), TranscribeError::Case::ffmpegNotFound);
    }
}

TEST_F(SlateReaderTest, ReadsARealSlateWithTesseract) {
    // The test needs this font installed at exactly this path, since drawtext loads it by file
    // name.
    const std::string font = "fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // The words go into the filter unescaped between single quotes, so they must not contain one
    // themselves.
    const auto text = [&](const std::string& words, int y) {
        return "drawtext=" + font + ":fontsize=56:fontcolor=black:x=80:y=" + std::to_string(y) +
               ":text='" + words + "'";
    };
    const auto source = clip(
        "slate.mov", 2,
        text("SCENE 14B", 60) + "," + text("TAKE 7", 200) + "," + text("ROLL A2", 340), "960x540");
    const auto slate = SlateReader().read(source, 2, 2, {});
    ASSERT_TRUE(slate);
    EXPECT_EQ(slate->scene, "14B");
    EXPECT_EQ(slate->take, "7");
    EXPECT_EQ(slate->roll, "A2");
    EXPECT_EQ(slate->rawLines, (std::vector<std::string>{"SCENE 14B", "TAKE 7", "ROLL A2"}));
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(SlateReaderTest, ReadsSlatesOfEverySizeAsWritten) {
    // A slate far from the lens and ones that fill the frame: at the larger
    // sizes the recogniser alone reads AOO2 (HD, 200 px) and AOQO2 (UHD,
    // 400 px) for A002, and Ll for 11.
    const std::string font = "fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const struct {
        int size;
        const char* frame;
    } slates[]{{56, "1920x1080"}, {200, "1920x1080"}, {400, "3840x2160"}};
    for (const auto& each : slates) {
        // The font size is added to failure messages, as the expected values are the same for each
        // slate. A failed ASSERT still ends the whole test, leaving the remaining sizes untried.
        SCOPED_TRACE(each.size);
        const auto text = [&](const std::string& words, int line) {
            // Rows lie 1.25 font sizes apart, starting at 20 px. At 400 px they begin at 20, 520
            // and 1020, which leaves room for the last row within 2160 px. Multiplying before
            // dividing keeps the integer result exact for these sizes.
            return "drawtext=" + font + ":fontsize=" + std::to_string(each.size) +
                   ":fontcolor=black:x=40:y=" + std::to_string(20 + line * each.size * 5 / 4) +
                   ":text='" + words + "'";
        };
        const auto source =
            clip("slate" + std::to_string(each.size) + ".mov", 1,
                 text("ROLL A002", 0) + "," + text("SCENE 14B", 1) + "," + text("TAKE 11", 2),
                 each.frame);
        const auto slate = SlateReader().read(source, 1, 1, {});
        ASSERT_TRUE(slate);
        EXPECT_EQ(slate->roll, "A002");
        EXPECT_EQ(slate->scene, "14B");
        EXPECT_EQ(slate->take, "11");
    }
    EXPECT_TRUE(scratch.isEmpty());
}

TEST(OpenCVTesseractDetector, AnEmptyPictureHoldsNobodyAndNoText) {
    OpenCVTesseractDetector detector;
    // An even grey at three bytes a pixel: the buffer's length must match width times height times
    // three.
    Image blank{1920, 1080, std::vector<std::uint8_t>(1920 * 1080 * 3, 128)};
    const auto found = detector.detectPeopleAndFaces(blank);
    EXPECT_TRUE(found.people.empty());
    EXPECT_EQ(found.faceCount, 0);
    EXPECT_TRUE(detector.recognizeText(blank).empty());
    // A default-built image must also give empty results and not an exception.
    EXPECT_TRUE(detector.detectPeopleAndFaces(Image{}).people.empty());
    EXPECT_TRUE(detector.recognizeText(Image{}).empty());
}
