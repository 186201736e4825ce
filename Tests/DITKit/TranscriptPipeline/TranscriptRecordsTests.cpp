/*
 * Checks that each progress phase converts to its text and back, and that a line's start in
 * seconds becomes a timecode counted on from the transcript's own start.
 */
#include "DITKit/TranscriptPipeline/TranscribeProgress.h"
#include "DITKit/TranscriptPipeline/Transcript.h"

#include <gtest/gtest.h>

using namespace DITKit;

TEST(TranscriptRecords, PhaseTextsAreTheCaseNames) {
    using Phase = TranscribeProgress::Phase;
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
    // The lookup is exact: a capital letter or a trailing space gives no phase.
    EXPECT_EQ(fromRawValue<TranscribeProgress::Phase>("Writing"), std::nullopt);
    EXPECT_EQ(fromRawValue<TranscribeProgress::Phase>("writing "), std::nullopt);
}

TEST(TranscriptRecords, LineTimecodesCountAtTheStartTimecodesRate) {
    Transcript transcript;
    transcript.startTimecode = *Timecode::parse("10:00:00:00", FrameRate::fps25);
    transcript.frameRate = FrameRate::fps23_976; // the clip's own rate plays no part
    // At 25 fps, 1.5 s is 37.5 frames; the resulting 38 are one second and 13 frames past the
    // start.
    const auto at = transcript.timecode({"Alice", 1.5, 2, "Hi"});
    ASSERT_TRUE(at);
    EXPECT_EQ(at->formatted(), "10:00:01:13"); // 37.5 frames round away from zero
    // A time too large to count in frames gives no timecode instead of a wrapped one.
    EXPECT_EQ(transcript.timecode({"Alice", 1e300, 1e300, "Hi"}), std::nullopt);
}
