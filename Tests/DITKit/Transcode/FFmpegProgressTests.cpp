/*
 * Covers the two steps from ffmpeg's -progress text to figures. FFmpegProgressStream takes the
 * text in chunks of any size, gathers its key=value lines and calls back with the values once a
 * progress line is complete; Transcoder::parseProgress then works out seconds, fraction, fps and
 * speed from such values and a total length. The two are tested apart: the stream with literal
 * text, the parser with ready-made values.
 */
#include "DITKit/Transcode/FFmpegProgressStream.h"
#include "DITKit/Transcode/Transcoder.h"

#include <gtest/gtest.h>

#include <random>

using namespace DITKit;
using Values = FFmpegProgressStream::Values;

namespace {

// Each block ends with its progress line, which says continue while more is to come and end in the
// last block.
const std::string twoBlocks = "frame=12\n"
                              "fps=24.00\n"
                              "out_time_us=500000\n"
                              "speed=N/A\n"
                              "progress=continue\n"
                              "frame=24\n"
                              "fps=23.5\n"
                              "out_time_us=1000000\n"
                              "speed=1.53x\n"
                              "progress=end\n";

/// Feeds `text` in the given pieces and collects every block handed out.
std::vector<Values> blocksOf(const std::vector<std::string>& pieces) {
    // One stream takes all the pieces, because a line cut off at the end of one has to be joined
    // with the next. push_back copies the values, so later lines cannot change a block already
    // collected.
    FFmpegProgressStream stream;
    std::vector<Values> blocks;
    for (const auto& piece : pieces) {
        stream.feed(piece, [&](const Values& values) { blocks.push_back(values); });
    }
    return blocks;
}

} // namespace

TEST(FFmpegProgressStream, BlocksComeOutTheSameInAnyChunking) {
    const auto whole = blocksOf({twoBlocks});
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].at("out_time_us"), "500000");
    EXPECT_EQ(whole[0].at("progress"), "continue");
    EXPECT_EQ(whole[1].at("speed"), "1.53x");
    EXPECT_EQ(whole[1].at("progress"), "end");

    // Single bytes are the finest cut there is: no line and no line break arrives together with
    // anything else.
    std::vector<std::string> bytes;
    for (const char byte : twoBlocks) {
        bytes.emplace_back(1, byte);
    }
    EXPECT_EQ(blocksOf(bytes), whole);

    // The fixed seed makes a failing round repeatable. A length of 0 feeds an empty piece, and
    // substr shortens a piece that would run past the end.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < twoBlocks.size();) {
            const auto length = std::uniform_int_distribution<std::size_t>(0, 40)(random);
            pieces.push_back(twoBlocks.substr(at, length));
            at += length;
        }
        EXPECT_EQ(blocksOf(pieces), whole) << "round " << round;
    }
}

TEST(FFmpegProgressStream, ABlockIsHandedOutOnlyOnceItsLastLineIsComplete) {
    FFmpegProgressStream stream;
    int blocks = 0;
    const auto count = [&](const Values&) {
        ++blocks;
    };
    // The line break completes the line, so nothing may be handed out until "conti" and "nue" are
    // joined and closed by it.
    stream.feed("out_time_us=5\nprogress=conti", count);
    EXPECT_EQ(blocks, 0);
    stream.feed("nue\n", count);
    EXPECT_EQ(blocks, 1);
}

TEST(FFmpegProgressStream, LinesAreTrimmedAndOddLinesHandledAsTheyCome) {
    FFmpegProgressStream stream;
    std::vector<Values> blocks;
    // Blanks and tabs are trimmed around key and value. The line without a separator and the one
    // that is not UTF-8 are dropped, while a lone = gives an empty key with an empty value. Only
    // the first = splits, so a=b=c is key a with value b=c.
    stream.feed(" fps \t=\t 25 \n"
                "no separator here\n"
                "=\n"
                "bad=\xff\xfe\n"
                "a=b=c\n"
                "progress=continue\n",
                [&](const Values& values) { blocks.push_back(values); });
    ASSERT_EQ(blocks.size(), 1u);
    const Values expected{{"fps", "25"}, {"", ""}, {"a", "b=c"}, {"progress", "continue"}};
    EXPECT_EQ(blocks[0], expected);
}

TEST(FFmpegProgressStream, KeysKeepTheirLatestValueAcrossBlocks) {
    // The values are not cleared between blocks: fps, sent once, is still there in the second
    // block.
    const auto blocks = blocksOf({"fps=24\nprogress=continue\nout_time_us=7\nprogress=continue\n"});
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].at("fps"), "24");
    EXPECT_EQ(blocks[1].at("out_time_us"), "7");
}

TEST(FFmpegProgressStream, LinesAfterTheEndWaitForTheNextChunk) {
    FFmpegProgressStream stream;
    std::vector<Values> blocks;
    const auto keep = [&](const Values& values) {
        blocks.push_back(values);
    };
    // progress=end stops the reading of this chunk. The two lines behind it stay buffered until
    // the next call of feed, for which even an empty chunk will do.
    stream.feed("progress=end\nfps=99\nprogress=continue\n", keep);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(stream.values().contains("fps"));
    stream.feed("", keep);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].at("fps"), "99");
}

TEST(ParseProgress, FiguresFromTheLatestValues) {
    struct Case {
        const char* label;
        Values values;
        double total;
        // In this order: fraction, current seconds, total seconds, fps, speed.
        TranscodeProgress expected;
    };
    // Both time keys hold microseconds: 5000000 is 5 s, which is 0.5 of 10 s. The fraction is
    // capped at 1, so 12 s of 10 gives 1 while the seconds stay 12, and a total of 0 gives 0
    // instead of a division by zero. A time that is no number counts as 0 s, whereas fps and speed
    // are then left empty.
    const Case cases[]{
        {"the very start",
         {{"out_time_us", "N/A"}, {"speed", "N/A"}, {"fps", "0.00"}},
         10,
         {0, 0, 10, 0.0, std::nullopt}},
        {"half way",
         {{"out_time_us", "5000000"}, {"fps", "23.98"}, {"speed", "1.53x"}},
         10,
         {0.5, 5, 10, 23.98, "1.53x"}},
        {"microseconds under the old key",
         {{"out_time_ms", "5000000"}},
         20,
         {0.25, 5, 20, std::nullopt, std::nullopt}},
        {"the new key wins, even without a number",
         {{"out_time_us", "N/A"}, {"out_time_ms", "5000000"}},
         20,
         {0, 0, 20, std::nullopt, std::nullopt}},
        {"past the probed total",
         {{"out_time_us", "12000000"}},
         10,
         {1, 12, 10, std::nullopt, std::nullopt}},
        {"no total", {{"out_time_us", "3000000"}}, 0, {0, 3, 0, std::nullopt, std::nullopt}},
        {"a negative time has no lower bound",
         {{"out_time_us", "-1000000"}},
         10,
         {-0.1, -1, 10, std::nullopt, std::nullopt}},
        {"no figures at all",
         {{"progress", "continue"}, {"fps", "fast"}},
         10,
         {0, 0, 10, std::nullopt, std::nullopt}},
        {"exponent notation",
         {{"out_time_us", "2.5e6"}},
         5,
         {0.5, 2.5, 5, std::nullopt, std::nullopt}},
        {"white space is no number",
         {{"out_time_us", " 1000000"}},
         5,
         {0, 0, 5, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto progress = Transcoder::parseProgress(c.values, c.total);
        EXPECT_DOUBLE_EQ(progress.fractionComplete, c.expected.fractionComplete);
        EXPECT_DOUBLE_EQ(progress.currentSeconds, c.expected.currentSeconds);
        EXPECT_DOUBLE_EQ(progress.totalSeconds, c.expected.totalSeconds);
        // Compared as optionals, so an fps of 0 and a missing fps are different results.
        EXPECT_EQ(progress.fps, c.expected.fps);
        EXPECT_EQ(progress.speed, c.expected.speed);
    }
}
