/*
 * Checks how frame numbers become printed labels and how labels are read back, and how probe texts
 * become frame rates. The tests are mostly tables of input and expected value run through one
 * loop, so a new case is usually one new row. Drop-frame rates skip label numbers but no frames,
 * which is why their expected frame counts differ from the plain ones. Results that do not fit a
 * 64-bit frame count, and texts that are not a timecode, are expected as an empty optional.
 */
#include "DITKit/Timecode/Timecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DITKit;

namespace {

// One row: the frame count, the rate it is counted at and the exact text it must print as. The
// last separator is part of the check: a semicolon for drop-frame rates, a colon for the others.
struct Label {
    std::int64_t frame;
    FrameRate rate;
    const char* text;
};

} // namespace

TEST(Timecode, PrintsLabelsAtEveryKindOfRate) {
    // At 29.97 drop-frame, labels 00 and 01 are skipped at the start of a minute except at every
    // tenth one. Frame 1800 is therefore ;02 of minute 1, and ten minutes hold 18000 - 9 * 2 =
    // 17982 frames. At 59.94 four labels are skipped, giving 36000 - 9 * 4 = 35964. Hours do not
    // wrap at 24, and a negative count puts its sign on the field that is not zero, without
    // padding: -5 frames end in ":-5".
    const Label labels[]{
        {0, FrameRate::fps25, "00:00:00:00"},
        {90000, FrameRate::fps25, "01:00:00:00"},
        {2250000, FrameRate::fps25, "25:00:00:00"},
        {9000000, FrameRate::fps25, "100:00:00:00"},
        {24, FrameRate::fps23_976, "00:00:01:00"},
        {1799, FrameRate::fps29_97df, "00:00:59;29"},
        {1800, FrameRate::fps29_97df, "00:01:00;02"},
        {17982, FrameRate::fps29_97df, "00:10:00;00"},
        {17983, FrameRate::fps29_97df, "00:10:00;01"},
        {19782, FrameRate::fps29_97df, "00:11:00;02"},
        {107892, FrameRate::fps29_97df, "01:00:00;00"},
        {3600, FrameRate::fps59_94df, "00:01:00;04"},
        {35964, FrameRate::fps59_94df, "00:10:00;00"},
        {1800, FrameRate::fps29_97, "00:01:00:00"},
        {-5, FrameRate::fps25, "00:00:00:-5"},
        {-90000, FrameRate::fps25, "-1:00:00:00"},
        {150, FrameRate::other(50, 50), "00:00:03:00"},
    };
    for (const auto& label : labels) {
        EXPECT_EQ(Timecode(label.frame, label.rate).formatted(), label.text) << label.frame;
    }
}

TEST(Timecode, DropFrameLabelsRoundTripThroughTheirFrameNumbers) {
    for (auto rate : {FrameRate::fps29_97df, FrameRate::fps59_94df}) {
        // The bound is 2.2 hours of nominal frames, over 13 ten-minute blocks. The step of 7
        // shares no factor with the block lengths 17982 and 35964, so seven blocks are enough to
        // hit every position inside a block, the skipped labels' neighbours included, at a seventh
        // of the work.
        for (std::int64_t frame = 0; frame < 2 * 60 * 60 * rate.nominal() * 11 / 10; frame += 7) {
            const Timecode timecode(frame, rate);
            const auto [h, m, s, f] = timecode.components();
            const auto back = Timecode::fromComponents(h, m, s, f, rate);
            // Must stop the test here, since the next line reads through the optional.
            ASSERT_TRUE(back);
            ASSERT_EQ(back->frameNumber, frame) << timecode.formatted();
            // Compares the optional itself with the value, so a refused parse fails the check
            // instead of being read through.
            ASSERT_EQ(Timecode::parse(timecode.formatted(), rate), timecode);
        }
    }
}

TEST(Timecode, ParsesTheTextsFfprobeReports) {
    // An expected value of nullopt means that the text must be refused.
    struct Case {
        const char* text;
        FrameRate rate;
        std::optional<Timecode> expected;
    };
    // A semicolon switches 29.97 and 59.94 to their drop-frame variant; 25 has none and stays as
    // it is. Empty fields are skipped, but exactly four numbers must remain. Fields may carry a
    // sign or exceed their usual range: "+01:-01:00:00" is 3600 - 60 = 3540 seconds, times 25 =
    // 88500 frames. The skipped label 00:01:00;00 still gets a number, 1800 - 2 = 1798.
    const Case cases[]{
        {"01:00:00:00", FrameRate::fps25, Timecode(90000, FrameRate::fps25)},
        {"00:01:00;02", FrameRate::fps29_97, Timecode(1800, FrameRate::fps29_97df)},
        {"00:10:00;00", FrameRate::fps29_97, Timecode(17982, FrameRate::fps29_97df)},
        {"00:01:00;04", FrameRate::fps59_94, Timecode(3600, FrameRate::fps59_94df)},
        {"00:01:00;00", FrameRate::fps29_97df, Timecode(1798, FrameRate::fps29_97df)},
        {"10:00:00;00", FrameRate::fps25, Timecode(900000, FrameRate::fps25)},
        {"00:01:00:02", FrameRate::fps29_97, Timecode(1802, FrameRate::fps29_97)},
        {"1.2.3.4", FrameRate::fps25, Timecode((3600 + 120 + 3) * 25 + 4, FrameRate::fps25)},
        {"00:00:00:99", FrameRate::fps25, Timecode(99, FrameRate::fps25)},
        {"01::00:00:00", FrameRate::fps25, Timecode(90000, FrameRate::fps25)},
        {"01:00:00:00:", FrameRate::fps25, Timecode(90000, FrameRate::fps25)},
        {"+01:-01:00:00", FrameRate::fps25, Timecode(88500, FrameRate::fps25)},
        {"01:00:00", FrameRate::fps25, std::nullopt},
        {"01:00:00:00:00", FrameRate::fps25, std::nullopt},
        {" 01:00:00:00", FrameRate::fps25, std::nullopt},
        {"01:00:00:0a", FrameRate::fps25, std::nullopt},
        {"", FrameRate::fps25, std::nullopt},
        {"99999999999999999999:00:00:00", FrameRate::fps25, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Timecode::parse(c.text, c.rate), c.expected) << c.text;
    }
    // 99 frames are 3 * 25 + 24, so the oversized field carries into the seconds when printed.
    EXPECT_EQ(Timecode::parse("00:00:00:99", FrameRate::fps25)->formatted(), "00:00:03:24");
    // Frame 1798 is 59 * 30 + 28, so a label that drop-frame counting skips comes back as an
    // existing one.
    EXPECT_EQ(Timecode::parse("00:01:00;00", FrameRate::fps29_97)->formatted(), "00:00:59;28");
}

TEST(Timecode, ArithmeticThatLeavesTheRangeIsAbsentNotUndefined) {
    const auto big = std::numeric_limits<std::int64_t>::max();
    // These hours still fit as seconds (9223372036854774000), but not once multiplied by 25
    // frames.
    EXPECT_EQ(Timecode::parse("2562047788015215:00:00:00", FrameRate::fps25), std::nullopt);
    EXPECT_EQ(Timecode::parse("0:0:9223372036854775807:0", FrameRate::fps25), std::nullopt);
    // The largest count is itself a valid frame number, so the limit must not be refused along
    // with what lies beyond it.
    EXPECT_EQ(Timecode::parse("0:0:0:9223372036854775807", FrameRate::fps25),
              Timecode(big, FrameRate::fps25));
    EXPECT_EQ(Timecode::fromComponents(0, 0, 0, -big, FrameRate::fps25),
              Timecode(-big, FrameRate::fps25));
    EXPECT_EQ(Timecode::fromComponents(0, -big, 0, 0, FrameRate::fps29_97df), std::nullopt);
    EXPECT_EQ(Timecode(big, FrameRate::fps24).adding(1), std::nullopt);
    EXPECT_EQ(Timecode(0, FrameRate::fps24).adding(std::numeric_limits<double>::infinity()),
              std::nullopt);
    EXPECT_EQ(Timecode(0, FrameRate::fps24).adding(std::nan("")), std::nullopt);
    // The largest counts still print: the drop-frame correction does not overflow.
    EXPECT_FALSE(Timecode(big, FrameRate::fps29_97df).formatted().empty());
    // A rate of 0.2 with a nominal of 0 leaves nothing to divide by, yet printing must give a zero
    // label.
    EXPECT_EQ(Timecode(5, FrameRate::other(0, 0.2)).formatted(), "00:00:00:00");
}

TEST(Timecode, AddingSecondsRoundsHalfAwayFromZero) {
    // 1.5 * 25 is 37.5, which becomes 38, and -37.5 becomes -38, so adding and subtracting the
    // same time stay symmetrical.
    EXPECT_EQ(Timecode(0, FrameRate::fps25).adding(1.5), Timecode(38, FrameRate::fps25));
    EXPECT_EQ(Timecode(0, FrameRate::fps25).adding(-1.5), Timecode(-38, FrameRate::fps25));
    // 10 seconds are 299.7 frames, rounded to 300 before the starting 100 is added.
    EXPECT_EQ(Timecode(100, FrameRate::fps29_97).adding(10), Timecode(400, FrameRate::fps29_97));
    // 60.06 * 30000 / 1001 is 1800 frames, the first frame of minute 1 and so labelled ;02.
    EXPECT_EQ(Timecode(0, FrameRate::fps29_97df).adding(60.06)->formatted(), "00:01:00;02");
}

TEST(FrameRate, FromFFmpegMapsProbeTexts) {
    // Texts are a fraction or a plain number. 29.97 is close enough to count as the named rate,
    // while 23.98 keeps its own value with a nominal of 24. Whatever cannot be used falls back to
    // 24: 1/3 would round to a nominal of 0, whereas 1/2 rounds up to 1 and is kept.
    const std::pair<const char*, FrameRate> cases[]{
        {"30000/1001", FrameRate::fps29_97},
        {"24000/1001", FrameRate::fps23_976},
        {"25/1", FrameRate::fps25},
        {"24/1", FrameRate::fps24},
        {"30/1", FrameRate::fps30},
        {"60/1", FrameRate::other(60, 60)},
        {"60000/1001", FrameRate::fps59_94},
        {"29.97", FrameRate::fps29_97},
        {"50/1", FrameRate::other(50, 50)},
        {"23.98", FrameRate::other(24, 23.98)},
        {"0/0", FrameRate::fps24},
        {"", FrameRate::fps24},
        {"N/A", FrameRate::fps24},
        {"25", FrameRate::fps25},
        {" 25", FrameRate::fps24},
        {"48/2", FrameRate::fps24},
        // No usable rate: would make a nominal of 0, or is beyond every count.
        {"0/1", FrameRate::fps24},
        {"1/3", FrameRate::fps24},
        {"-25/1", FrameRate::fps24},
        {"inf", FrameRate::fps24},
        {"nan", FrameRate::fps24},
        {"1e300/1e-300", FrameRate::fps24},
        {"1/2", FrameRate::other(1, 0.5)},
    };
    for (const auto& [text, rate] : cases) {
        EXPECT_EQ(FrameRate::fromFFmpeg(text), rate) << text;
    }
    EXPECT_EQ(FrameRate::fromFFmpeg("30000/1001").real(), 29.97002997002997);
    // The probe's rate text does not tell drop-frame from non-drop; the separator in a timecode
    // does.
    EXPECT_FALSE(FrameRate::fromFFmpeg("30000/1001").isDrop());
}

TEST(FrameRate, MembersFollowTheRateTable) {
    EXPECT_EQ(FrameRate::fps23_976.real(), 23.976023976023978);
    EXPECT_EQ(FrameRate::fps59_94.real(), 59.94005994005994);
    EXPECT_EQ(FrameRate::fps59_94df.dropFramesPerMinute(), 4);
    EXPECT_EQ(FrameRate::fps29_97df.dropFramesPerMinute(), 2);
    EXPECT_EQ(FrameRate::fps29_97.dropFrameVariant(), FrameRate::fps29_97df);
    EXPECT_EQ(FrameRate::fps59_94.dropFrameVariant(), FrameRate::fps59_94df);
    EXPECT_EQ(FrameRate::fps23_976.dropFrameVariant(), FrameRate::fps23_976);
    EXPECT_EQ(FrameRate::other(50, 50).dropFrameVariant(), FrameRate::other(50, 50));
    EXPECT_NE(FrameRate::fps29_97, FrameRate::fps29_97df);
    // Equality looks at the kind of rate as well as its numbers, so a free rate of 30 differs from
    // the named one.
    EXPECT_NE(FrameRate::other(30, 30), FrameRate::fps30);
    EXPECT_NE(FrameRate::other(24, 23.98), FrameRate::other(24, 23.976));
}
