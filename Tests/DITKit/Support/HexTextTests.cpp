/*
 * Checks that bytes and 64-bit digests become fixed-width hex text, lower case unless upper is
 * asked for.
 */
#include "DITKit/Support/HexText.h"

#include <gtest/gtest.h>

using namespace DITKit;

TEST(HexText, TwoDigitsPerByteHighFirst) {
    // The length is given because the zero first byte would otherwise end the string.
    const std::string bytes("\x00\x0F\xA9\xFF\x10", 5);
    EXPECT_EQ(hexText(bytes), "000fa9ff10");
    EXPECT_EQ(hexText(bytes, LetterCase::upper), "000FA9FF10");
    EXPECT_EQ(hexText(std::string_view()), "");

    std::string percent = "%";
    appendHex(percent, 0x0A, LetterCase::upper);
    EXPECT_EQ(percent, "%0A");
}

TEST(HexText, ADigestNumberIsSixteenDigitsMostSignificantFirst) {
    EXPECT_EQ(hexText(std::uint64_t{0}), "0000000000000000");
    EXPECT_EQ(hexText(std::uint64_t{0xEF46DB3751D8E999}), "ef46db3751d8e999");
    EXPECT_EQ(hexText(std::uint64_t{0x1F}), "000000000000001f");
}
