/*
 * Checks number formatting and parsing against fixed texts, and in one test against the C
 * library's own output, then checks the conversions and integer arithmetic that return nullopt
 * when a result does not fit. The locale test repeats a few of these calls with a decimal comma
 * selected for the whole process, because the texts must not change with the user's settings.
 */
#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/NumberText.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace DITKit;

TEST(NumberText, FixedMatchesPrintfInTheCLocale) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Exact ties go to the even digit: 2.5 gives "2", 3.5 gives "4" and 0.125 gives "0.12".
    // -12.345 is no tie, since the nearest double lies slightly further from zero, hence "-12.35".
    // A negative value that rounds to zero keeps its sign.
    const Case cases[]{
        {1.5, 1, "1.5"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {0.125, 2, "0.12"},
        {316.8, 1, "316.8"},
        {704.0000001, 0, "704"},
        {-0.4, 0, "-0"},
        {31731.84 / 1000, 2, "31.73"},
        {1e21, 0, "1000000000000000000000"},
        {-12.345, 2, "-12.35"},
        {0, 3, "0.000"},
    };
    for (const auto& c : cases) {
        char reference[64];
        // The reference follows the process locale, so this comparison holds only while the C
        // locale is selected.
        std::snprintf(reference, sizeof reference, "%.*f", c.decimals, c.value);
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
        EXPECT_EQ(formatFixed(c.value, c.decimals), reference) << c.value;
    }
}

TEST(NumberText, GeneralMatchesPrintfPercentG) {
    // Six significant digits are kept and trailing zeros dropped. The exponent form starts at 1e6
    // and below 0.0001, so 100000 and 0.0001 are the last plain values on either side.
    const std::pair<double, const char*> cases[]{
        {23.976, "23.976"},
        {25, "25"},
        {29.97, "29.97"},
        {1e6, "1e+06"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456789, "1.23457e+08"},
        {-2.5, "-2.5"},
        {0, "0"},
        {100000, "100000"},
        {59.94005994005994, "59.9401"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatGeneral(value), text) << value;
    }
}

TEST(NumberText, ShortestFixedReadsBackAndNeverUsesAnExponent) {
    const std::pair<double, const char*> cases[]{
        {0.1, "0.1"},
        {1e-7, "0.0000001"},
        {29.97, "29.97"},
        {2.0, "2"},
        {-0.5, "-0.5"},
        {1e21, "1000000000000000000000"},
        {24000.0 / 1001.0, "23.976023976023978"},
    };
    for (const auto& [value, text] : cases) {
        const auto shortest = formatShortest(value);
        EXPECT_EQ(shortest, text);
        EXPECT_EQ(shortest.find('e'), std::string::npos);
        // Compared for exact equality: 24000/1001 needs all 17 digits of its text to come back as
        // the same double.
        EXPECT_EQ(parseDouble(shortest), value);
    }
}

TEST(NumberText, ParsingTakesWholeTextsOnly) {
    EXPECT_EQ(parseInt64("42"), 42);
    EXPECT_EQ(parseInt64("+42"), 42);
    EXPECT_EQ(parseInt64("-42"), -42);
    EXPECT_EQ(parseInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    // One sign at most, no blanks, and the number must reach the end of the text.
    // 9223372036854775808 is one above the largest value and is refused, not clamped.
    for (const char* bad :
         {"", "+", "-", " 1", "1 ", "+-1", "-+1", "1.0", "0x10", "9223372036854775808", "1_000"}) {
        EXPECT_EQ(parseInt64(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_EQ(parseDouble("+2"), 2.0);
    EXPECT_EQ(parseDouble("-3e2"), -300.0);
    EXPECT_EQ(parseDouble(".5"), 0.5);
    EXPECT_TRUE(std::isinf(*parseDouble("inf")));
    for (const char* bad : {"", " 1", "1 ", "1,5", "+-1", "abc", "1.5.2", "N/A"}) {
        EXPECT_EQ(parseDouble(bad), std::nullopt) << bad;
    }
}

TEST(NumberText, UnaffectedByADecimalCommaLocale) {
    TestSupport::TemporaryFolder folder;
    if (!TestSupport::selectDecimalCommaLocale(folder)) {
        GTEST_SKIP() << "no locale with a decimal comma could be built";
    }
    EXPECT_EQ(formatFixed(1234.5, 2), "1234.50");
    EXPECT_EQ(formatGeneral(23.976), "23.976");
    EXPECT_EQ(formatShortest(0.25), "0.25");
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_EQ(parseDouble("1,5"), std::nullopt);
    // The locale belongs to the process, so it is put back for the tests that run after this one.
    std::setlocale(LC_ALL, "C");
}

TEST(CheckedArithmetic, ConversionsRefuseWhatDoesNotFit) {
    // Halves go away from zero here, unlike in formatFixed, where 2.5 becomes "2".
    EXPECT_EQ(roundedInt64(2.5), 3);
    EXPECT_EQ(roundedInt64(-2.5), -3);
    EXPECT_EQ(roundedInt64(37.5), 38);
    EXPECT_EQ(truncatedInt64(-2.7), -2);
    EXPECT_EQ(ceilingInt64(6.0000001), 7);
    EXPECT_EQ(ceilingInt64(7.0), 7);
    // -2^63 is exactly the smallest value and fits, while 2^63 in the list below is one too many.
    // The largest int64 becomes 2^63 when converted to double, so a range check written as "not
    // above max" would let that value through.
    EXPECT_EQ(roundedInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 9223372036854775808.0, 1e300}) {
        EXPECT_EQ(roundedInt64(bad), std::nullopt) << bad;
        EXPECT_EQ(truncatedInt64(bad), std::nullopt) << bad;
        EXPECT_EQ(ceilingInt64(bad), std::nullopt) << bad;
    }
    const auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(checkedAdd(max, 1), std::nullopt);
    // -max is one above the smallest value, so taking away 2 passes it by one. In the next line
    // max / 2 + 1 is 2^62, and doubling it gives 2^63.
    EXPECT_EQ(checkedSubtract(-max, 2), std::nullopt);
    EXPECT_EQ(checkedMultiply(max / 2 + 1, 2), std::nullopt);
    EXPECT_EQ(checkedMultiply(-4, 5), -20);
}
