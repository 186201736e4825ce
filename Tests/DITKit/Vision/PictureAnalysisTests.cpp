/*
 * Follows a picture from grabbing and loading to its description: cropping, averaging, naming a
 * colour, counting people and ordering text. Many tests build pixels in memory and let the fake
 * detector place the boxes, so the result follows from those two alone. The last tests grab frames
 * from generated clips and check that real decoding agrees with the same layout. Boxes hold x, y,
 * width and height as fractions of the picture with y rising from the bottom, whereas pixel rows
 * run from the top.
 */
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Vision/ColorNamer.h"
#include "DITKit/Vision/FakeDetector.h"
#include "DITKit/Vision/FrameGrabber.h"
#include "DITKit/Vision/VisionAnalyzer.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

using PeopleAndFaces = PictureDetector::PeopleAndFaces;

/// A flat picture of one colour.
Image flat(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Pixels are three bytes each, in the order red, green, blue, one row after another without
    // padding.
    Image image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        image.rgb.insert(image.rgb.end(), {r, g, b});
    }
    return image;
}

// Looks nowhere and so finds no FFmpeg, whatever is installed.
FFmpegLocator noTools() {
    return FFmpegLocator([](const std::string&) { return std::nullopt; }, {});
}

} // namespace

TEST(ColorNamer, NamesColours) {
    // Channels run from 0 to 1. Nearly equal channels give black, grey or white by brightness;
    // otherwise the hue picks the name and a prefix may follow from brightness or paleness. The
    // border between orange and yellow lies between (1, 0.5, 0), hue 30, and (1, 0.75, 0), hue 45.
    // The largest channel is the value, so 0.4 is dark and 0.5 is not.
    const struct {
        double r, g, b;
        const char* name;
    } cases[]{
        {0.1, 0.1, 0.1, "black"},       {0, 0, 0, "black"},
        {0.9, 0.9, 0.9, "white"},       {0.5, 0.5, 0.5, "grey"},
        {0.3, 0.25, 0.25, "dark grey"}, {0.9, 0.1, 0.1, "red"},
        {0.2, 0.2, 0.4, "dark blue"},   {1.0, 0.8, 0.8, "light red"},
        {1.0, 0.75, 0.0, "yellow"},     {1.0, 0.5, 0.0, "orange"},
        {0.2, 0.8, 0.2, "green"},       {0.1, 0.7, 0.7, "teal"},
        {0.2, 0.4, 0.9, "blue"},        {0.6, 0.2, 0.9, "purple"},
        {0.9, 0.2, 0.6, "pink"},        {0.9, 0.1, 0.3, "red"}, // hue 345: red again
        {0.5, 0.1, 0.1, "red"},                                 // value 0.5: no prefix
        {0.4, 0.1, 0.1, "dark red"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorNamer::name(c.r, c.g, c.b), c.name) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(VisionAnalyzer, CountsPeopleAndFacesFromTheDetector) {
    auto detector = std::make_shared<TestSupport::FakeDetector>();
    const VisionAnalyzer vision(detector);
    const auto image = flat(100, 200, 200, 30, 30);

    detector->people = [](const Image&) {
        return PeopleAndFaces{{{0.1, 0.1, 0.3, 0.5}, {0.5, 0.2, 0.3, 0.6}}, 3};
    };
    // With two boxes and three faces the head count is 3, while analyzePeople reports the two
    // numbers separately.
    EXPECT_EQ(vision.peopleInFrame(image), 3);
    EXPECT_EQ(vision.faceCount(image), 3);
    EXPECT_EQ(vision.analyzePeople(image), (VisionAnalyzer::PersonAnalysis{2, 3, "red"}));

    // Faces alone make no person here.
    detector->people = [](const Image&) {
        return PeopleAndFaces{{}, 2};
    };
    EXPECT_EQ(vision.peopleInFrame(image), 2);
    // Without a body box there is no torso to sample, so the colour stays empty although faces
    // were found.
    EXPECT_EQ(vision.analyzePeople(image), (VisionAnalyzer::PersonAnalysis{0, 2, std::nullopt}));

    // A torso band under 2 pixels high gives no colour.
    detector->people = [](const Image&) {
        // On a picture 200 pixels high this box is 0.8 pixels tall. The person is still counted;
        // only the colour is given up.
        return PeopleAndFaces{{{0.2, 0.5, 0.5, 0.004}}, 0};
    };
    EXPECT_EQ(vision.analyzePeople(image), (VisionAnalyzer::PersonAnalysis{1, 0, std::nullopt}));

    // A detector that fails finds nothing.
    detector->people = [](const Image&) -> PeopleAndFaces {
        // The exception must not leave the analyzer: one failing frame has to look like an empty
        // one.
        throw std::runtime_error("model");
    };
    EXPECT_EQ(vision.peopleInFrame(image), 0);
    EXPECT_EQ(vision.analyzePeople(image), VisionAnalyzer::PersonAnalysis{});
}

TEST(VisionAnalyzer, TheTorsoOfTheTallestPersonGivesTheColour) {
    // Left half green, right half blue; two people of equal height, then a taller one.
    Image image = flat(200, 100, 0, 0, 0);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            auto* pixel = &image.rgb[static_cast<std::size_t>((y * 200 + x) * 3)];
            // Red stays at the zero that flat() wrote, so the two channels set here leave pure
            // green or pure blue.
            pixel[1] = x < 100 ? 200 : 0;
            pixel[2] = x < 100 ? 0 : 200;
        }
    }
    auto detector = std::make_shared<TestSupport::FakeDetector>();
    const VisionAnalyzer vision(detector);
    detector->people = [](const Image&) {
        // The first box covers columns 120 to 180 in the blue half, the second columns 10 to 70 in
        // the green half, so the colour tells which person was used.
        return PeopleAndFaces{{{0.6, 0.1, 0.3, 0.8}, {0.05, 0.1, 0.3, 0.8}}, 0};
    };
    EXPECT_EQ(vision.analyzePeople(image).clothingColor, "blue"); // the first reported
    detector->people = [](const Image&) {
        // The second box grows from 0.8 to 0.9 but keeps its place in the list, so height has to
        // outweigh the order.
        return PeopleAndFaces{{{0.6, 0.1, 0.3, 0.8}, {0.05, 0.1, 0.3, 0.9}}, 0};
    };
    EXPECT_EQ(vision.analyzePeople(image).clothingColor, "green"); // the taller one
}

TEST(VisionAnalyzer, TextLinesComeTopFirst) {
    auto detector = std::make_shared<TestSupport::FakeDetector>();
    // As y rises from the bottom, 0.70 is the top line and 0.10 the last. The first candidate of
    // each observation is used, and one without candidates is left out. ROLL A001 stays before DIR
    // LEE although it lies further right, so sorting has to keep the order of equal edges.
    detector->text = [](const Image&) {
        using Observation = PictureDetector::TextObservation;
        return std::vector<Observation>{
            {{0.1, 0.10, 0.5, 0.1}, {"TAKE 3"}},
            {{0.1, 0.70, 0.5, 0.1}, {"SCENE 12A", "SCENE I2A"}},
            {{0.1, 0.40, 0.5, 0.1}, {}},
            {{0.5, 0.40, 0.3, 0.1}, {"ROLL A001"}}, // same top edge: recogniser's order
            {{0.1, 0.40, 0.5, 0.1}, {"DIR LEE"}},
        };
    };
    EXPECT_EQ(VisionAnalyzer(detector).recognizeText(flat(10, 10, 0, 0, 0)),
              (std::vector<std::string>{"SCENE 12A", "ROLL A001", "DIR LEE", "TAKE 3"}));
    detector->text = [](const Image&) -> std::vector<PictureDetector::TextObservation> {
        throw std::runtime_error("no model");
    };
    EXPECT_TRUE(VisionAnalyzer(detector).recognizeText(flat(10, 10, 0, 0, 0)).empty());
}

TEST(VisionAnalyzer, AveragesAndCrops) {
    // An empty picture has no pixels to divide by, so there is no average.
    EXPECT_EQ(VisionAnalyzer::averageColor(Image{}), std::nullopt);
    Image image = flat(4, 2, 255, 0, 0);
    // Four pixels of three bytes make a row of 12, so the bottom row covers bytes 12 to 23 and the
    // step of 3 moves from pixel to pixel.
    for (std::size_t i = 12; i < 24; i += 3) {
        image.rgb[i] = 0;
        image.rgb[i + 2] = 255; // the bottom row blue
    }
    const auto average = VisionAnalyzer::averageColor(image);
    ASSERT_TRUE(average);
    // Four of the eight pixels are fully red and four fully blue, so each of those channels
    // averages 0.5 on the scale from 0 to 1.
    EXPECT_DOUBLE_EQ((*average)[0], 0.5);
    EXPECT_DOUBLE_EQ((*average)[1], 0.0);
    EXPECT_DOUBLE_EQ((*average)[2], 0.5);

    // Asks for five columns from 2 and five rows from 1; columns 2 and 3 of row 1 are all that
    // exist.
    const auto bottomRight = image.cropped(2, 1, 5, 5); // cut to the picture
    ASSERT_TRUE(bottomRight);
    EXPECT_EQ(bottomRight->width, 2);
    EXPECT_EQ(bottomRight->height, 1);
    EXPECT_EQ(bottomRight->rgb, (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 255}));
    // Column 4 is just past the right edge, and three columns from -3 end just before the left
    // one. With no overlap there is no picture, instead of one of zero size.
    EXPECT_FALSE(image.cropped(4, 0, 2, 2));
    EXPECT_FALSE(image.cropped(-3, 0, 3, 2));
}

class FrameGrabberTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    FrameGrabber grabber;

    fs::path clip() {
        return TestSupport::makeMedia(
            folder / "clip.mov", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "1"});
    }
};

TEST(FrameGrabber, SecondsAsFFmpegReadsThem) {
    // The text is plain decimal without an exponent, so 1e-7 and 1e21 are written out in full.
    // Whole seconds keep a ".0".
    const std::pair<double, const char*> cases[]{
        {12.5, "12.5"},      {3, "3.0"},
        {0, "0.0"},          {0.0005, "0.0005"},
        {1e-7, "0.0000001"}, {0.625, "0.625"},
        {98.75, "98.75"},    {1e21, "1000000000000000000000.0"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(FrameGrabber::secondsText(seconds), text);
    }
}

TEST_F(FrameGrabberTest, GrabsNamedByTheMillisecond) {
    const auto source = clip();
    // Neither of these two folders exists yet, so grabFile has to create the whole path.
    const auto frames = folder / "frames" / "new";
    EXPECT_EQ(grabber.grabFile(source, 0.25, frames), frames / "frame_250.jpg");
    EXPECT_EQ(grabber.grabFile(source, 0.0005, frames), frames / "frame_1.jpg");
    const auto image = FrameGrabber::loadImage(frames / "frame_250.jpg");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 160);
    EXPECT_EQ(image->height, 120);

    try {
        grabber.grabFile(source, 5, frames); // past the end: ffmpeg writes nothing
        FAIL() << "no frame there";
    } catch (const TranscribeError& error) {
        // A failed grab uses the extractionFailed error, whose fixed opening speaks of audio, and
        // gives the time in the form secondsText produces.
        EXPECT_EQ(std::string(error.what()), "Audio extraction failed: frame grab at 5.0s failed");
    }
    EXPECT_FALSE(fs::exists(frames / "frame_5000.jpg"));
    // A file that is not a picture and a missing file both give an empty result, not an exception.
    EXPECT_FALSE(FrameGrabber::loadImage(folder / "clip.mov"));
    EXPECT_FALSE(FrameGrabber::loadImage(folder / "missing.jpg"));

    try {
        FrameGrabber(noTools()).grabFile(source, 0.25, frames);
        FAIL() << "no ffmpeg";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(error.kind(), TranscribeError::Case::ffmpegNotFound);
    }
}

TEST_F(FrameGrabberTest, TheTorsoIsReadTheRightWayUp) {
    // Red above, blue below: an upside-down torso band or blue-green-red
    // order would name another colour.
    const auto source = TestSupport::makeMedia(
        folder / "shirt.mov",
        {"-f", "lavfi", "-i", "color=c=red:s=120x120:r=25:d=1", "-f", "lavfi", "-i",
         "color=c=blue:s=120x80:r=25:d=1", "-filter_complex", "[0][1]vstack", "-t", "1"});
    // The stacked picture is 200 rows high: 120 red rows above 80 blue ones.
    const auto image = FrameGrabber::loadImage(grabber.grabFile(source, 0.5, folder.path()));
    ASSERT_TRUE(image);
    auto detector = std::make_shared<TestSupport::FakeDetector>();
    detector->people = [](const Image&) {
        // The box covers the whole picture, and its torso band lies in the red part.
        return PeopleAndFaces{{{0, 0, 1, 1}}, 1};
    };
    EXPECT_EQ(VisionAnalyzer(detector).analyzePeople(*image),
              (VisionAnalyzer::PersonAnalysis{1, 1, "red"}));
    detector->people = [](const Image&) {
        // The lower half, rows 100 to 200, moves the torso band into the blue. Measured from the
        // top, the same box would cover nothing but red.
        return PeopleAndFaces{{{0, 0, 1, 0.5}}, 0};
    };
    EXPECT_EQ(VisionAnalyzer(detector).analyzePeople(*image).clothingColor, "blue");
}
