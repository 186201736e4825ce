/*
 * Checks how a clip is sampled to count heads and to describe a speaker. FFmpeg generates a short
 * clip and grabs real frames from it, while the fake detector says what they show, so the expected
 * numbers need no vision model. Sample times lead to frames, frames to detector answers, and
 * answers to a histogram or an appearance hint. The fixture's scratch space shows that grabbed
 * frames are removed, also after a cancel.
 */
#include "DITKit/Vision/AppearanceAnalyzer.h"
#include "DITKit/Vision/FakeDetector.h"
#include "DITKit/Vision/PeopleCounter.h"
#include "DITKit/Vision/SampleTimes.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

using PeopleAndFaces = PictureDetector::PeopleAndFaces;
using Histogram = std::map<std::int64_t, std::int64_t>;

// The variable lookup answers nothing and the folder list is empty, so FFmpeg stays unfound even
// on a machine that has it.
FFmpegLocator noTools() {
    return FFmpegLocator([](const std::string&) { return std::nullopt; }, {});
}

class VisionFixture : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    /// Scratch items land here, so the test sees what is left.
    TestSupport::ScratchSpace scratch;
    // Shared with the analyzers under test, so a test can swap the answers or read the counters
    // after they have been built.
    std::shared_ptr<TestSupport::FakeDetector> detector =
        std::make_shared<TestSupport::FakeDetector>();

    /// The fake detector tells the frames apart by the order it sees them in.
    fs::path clip(double seconds) {
        return TestSupport::makeMedia(
            folder / "clip.mov",
            {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", std::to_string(seconds)});
    }
};

} // namespace

TEST(PeopleCounter, SampleTimesAreSliceMiddles) {
    // Forty slices of 100 s are 2.5 s long, so the first middle is 1.25 and the last 98.75.
    // Neither end of the clip is sampled.
    const auto times = evenSampleTimes(100, 40);
    ASSERT_EQ(times.size(), 40u);
    EXPECT_DOUBLE_EQ(times.front(), 1.25);
    EXPECT_DOUBLE_EQ(times[1], 3.75);
    EXPECT_DOUBLE_EQ(times.back(), 98.75);
    // A count of zero or less is treated as one slice, whose middle is 5.
    EXPECT_EQ(evenSampleTimes(10, 0), std::vector<double>{5});
    EXPECT_EQ(evenSampleTimes(10, -3), std::vector<double>{5});
    EXPECT_EQ(evenSampleTimes(10, 8),
              (std::vector<double>{0.625, 1.875, 3.125, 4.375, 5.625, 6.875, 8.125, 9.375}));
}

TEST(PeopleCounter, TheHeadCountRule) {
    // The largest head count seen in at least minFrames frames wins, not the most frequent one:
    // two people in 5 frames beat one person in 25. Three people in a single frame lose to one
    // person in 30, because one frame is below the minimum of 2. Frames with nobody do not yield
    // an answer of zero; the result is empty instead.
    const struct {
        Histogram histogram;
        std::int64_t minFrames;
        std::optional<std::int64_t> count;
    } cases[]{
        {{{0, 10}, {1, 25}, {2, 5}}, 2, 2}, {{{1, 30}, {3, 1}}, 2, 1},
        {{{0, 39}, {4, 1}}, 2, 4}, // nobody reached 2 frames: the largest seen
        {{{0, 40}}, 2, std::nullopt},       {{}, 2, std::nullopt},
        {{{1, 2}, {2, 1}, {5, 2}}, 2, 5},   {{{1, 1}, {3, 1}}, 0, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PeopleCounter::decide(c.histogram, c.minFrames), c.count);
    }
}

TEST_F(VisionFixture, EstimatesOverEvenlySampledFrames) {
    const auto source = clip(2);
    int frame = 0;
    // Frames show 2, 2, 0, 1, 2, 3, 2, 2: two people in most of them.
    const std::int64_t shown[] = {2, 2, 0, 1, 2, 3, 2, 2};
    detector->people = [&](const Image&) {
        // Answers are handed out in call order, so the expected histograms rely on that order; the
        // remainder keeps extra calls inside the array.
        return PeopleAndFaces{{}, shown[frame++ % 8]};
    };
    const PeopleCounter counter(FrameGrabber{}, VisionAnalyzer(detector));
    const auto estimate = counter.estimate(source, 8, 2, {});
    ASSERT_TRUE(estimate);
    // Three people appear in one frame, below the minimum of two, so 2 is the largest count that
    // qualifies.
    EXPECT_EQ(estimate->count, 2);
    EXPECT_EQ(estimate->histogram, (Histogram{{0, 1}, {1, 1}, {2, 5}, {3, 1}}));
    EXPECT_TRUE(scratch.isEmpty());

    // A cancel stops the sampling; the frames so far still count.
    frame = 0;
    int polls = 0;
    // The first three polls let the sampling go on and the fourth stops it, so the frames showing
    // 2, 2 and 0 are counted. `frame` was reset above so that the list starts again from its
    // beginning.
    const auto partial = counter.estimate(source, 8, 2, [&] { return ++polls > 3; });
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->histogram, (Histogram{{0, 1}, {2, 2}}));
    EXPECT_EQ(partial->count, 2);
    EXPECT_TRUE(scratch.isEmpty());

    detector->people = [](const Image&) {
        return PeopleAndFaces{};
    };
    EXPECT_EQ(counter.estimate(source, 4, 2, {}), std::nullopt); // nobody on camera
}

TEST_F(VisionFixture, NoEstimateWithoutAClipOrFFmpeg) {
    // Would report a person if it were asked, so the count of zero calls below proves that no
    // frame reached it.
    detector->people = [](const Image&) {
        return PeopleAndFaces{{}, 1};
    };
    const PeopleCounter counter(FrameGrabber{}, VisionAnalyzer(detector));
    EXPECT_EQ(counter.estimate(folder / "missing.mov", 4, 2, {}), std::nullopt);
    TestSupport::writeFile(folder / "noise.mov", "not a movie");
    EXPECT_EQ(counter.estimate(folder / "noise.mov", 4, 2, {}), std::nullopt);
    // The braces matter: with parentheses this line would declare a function, since both arguments
    // can also be read as parameters.
    const PeopleCounter blind{FrameGrabber(noTools()), VisionAnalyzer(detector)};
    EXPECT_FALSE(blind.isAvailable());
    EXPECT_EQ(blind.estimate(clip(1), 4, 2, {}), std::nullopt);
    EXPECT_EQ(detector->peopleCalls, 0);
    EXPECT_TRUE(scratch.isEmpty());
}

TEST_F(VisionFixture, AppearanceIsSampledInTheLongestLine) {
    const auto source = clip(16);
    std::vector<int> widths;
    detector->people = [&](const Image& image) {
        // Noting the width of each picture shows two things at the end: a single frame was
        // analysed, and it kept the clip's 64 pixels.
        widths.push_back(image.width);
        return PeopleAndFaces{{{0, 0, 1, 1}}, 1};
    };
    const AppearanceAnalyzer analyzer(FrameGrabber{}, VisionAnalyzer(detector));
    const std::vector<TranscriptSegment> lines{{"Ann", 0, 2, "Hi."},
                                               {"Bob", 2, 9, "A long answer."},
                                               {"Ann", 10, 14, "Right."},
                                               {"Ann", 14.5, 15, "Yes."}};
    const auto start = *Timecode::parse("01:00:00:00", FrameRate::fps25);
    const auto hint = analyzer.analyze(source, "Ann", lines, start, {});
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->speaker, "Ann");
    // Ann's longest line runs from 10 to 14, so its middle, 12 s, is added to the start timecode.
    // Bob's line is longer but belongs to another speaker.
    EXPECT_EQ(hint->atTimecode, "01:00:12:00");
    EXPECT_EQ(hint->peopleCount, 1);
    EXPECT_EQ(hint->faceCount, 1);
    ASSERT_TRUE(hint->clothingColor); // whatever testsrc shows there
    EXPECT_EQ(widths, std::vector<int>{64});
    EXPECT_TRUE(scratch.isEmpty());

    // Equally long lines: the earlier one.
    const std::vector<TranscriptSegment> tie{{"Cy", 1, 3, "a"}, {"Cy", 5, 7, "b"}};
    EXPECT_EQ(analyzer.analyze(source, "Cy", tie, start, {})->atTimecode, "01:00:02:00");

    // Speaker names are matched with their case. A cancel and a missing FFmpeg also give no hint
    // at all, unlike the unreadable frame further down.
    EXPECT_EQ(analyzer.analyze(source, "ann", lines, start, {}), std::nullopt);
    EXPECT_EQ(analyzer.analyze(source, "Ann", lines, start, [] { return true; }), std::nullopt);
    EXPECT_EQ(AppearanceAnalyzer(FrameGrabber(noTools()), VisionAnalyzer(detector))
                  .analyze(source, "Ann", lines, start, {}),
              std::nullopt);

    // A frame that cannot be had still gives a hint, with nobody in it.
    const auto beyond = analyzer.analyze(source, "Late", {{"Late", 60, 62, "x"}}, start, {});
    // The middle of 60 to 62 is 61 s, well past the 16 s clip, yet the timecode is still worked
    // out as one minute and one second after the start.
    EXPECT_EQ(beyond, (AppearanceHint{"Late", "01:01:01:00", 0, 0, std::nullopt}));
    EXPECT_TRUE(scratch.isEmpty());
}
