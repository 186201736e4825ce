/*
 * Joins strings, string views and a filtered range, checking that separators appear between parts
 * and nowhere else.
 */
#include "DITKit/Support/TextJoin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DITKit;

TEST(TextJoin, SeparatorsStandOnlyBetweenParts) {
    const std::vector<std::string> drives{"Shuttle A", "RAID", "LTO"};
    EXPECT_EQ(joined(drives, ", "), "Shuttle A, RAID, LTO");
    EXPECT_EQ(joined(std::vector<std::string>{"only"}, ", "), "only");
    EXPECT_EQ(joined(std::vector<std::string>{}, ", "), "");
    EXPECT_EQ(joined(std::vector<std::string>{"", ""}, "\n"), "\n") << "empty parts are parts";
    const std::vector<std::string_view> arguments{"-y", "-i", "in.mov"};
    EXPECT_EQ(joined(arguments, " "), "-y -i in.mov");
    // A filtered view cannot tell its size in advance, so the separator must be placed while
    // walking the parts. Dropping "RAID" from the middle must not leave two separators behind.
    EXPECT_EQ(
        joined(drives | std::views::filter([](const auto& name) { return name != "RAID"; }), "\n"),
        "Shuttle A\nLTO");
}
