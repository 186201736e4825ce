/*
 * Checks what joined makes of a range of strings, string views or structs, with and without a
 * projection that turns an element into its text. The expected strings are written out in full, so
 * a stray separator at either end fails.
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
    // Two empty parts still have one separator between them, so a join that looked at whether the
    // output is still empty would lose it.
    EXPECT_EQ(joined(std::vector<std::string>{"", ""}, "\n"), "\n") << "empty parts are parts";
    const std::vector<std::string_view> arguments{"-y", "-i", "in.mov"};
    EXPECT_EQ(joined(arguments, " "), "-y -i in.mov");
}

TEST(TextJoin, ProjectionTurnsEachPartIntoItsText) {
    struct Failure {
        std::string tool;
        std::string description() const { return tool + " failed"; }
    };
    const std::vector<Failure> failures{{"umount"}, {"mkfs.exfat"}};
    // A projection may be a member function, a data member (next check) or a lambda.
    EXPECT_EQ(joined(failures, "\n", &Failure::description), "umount failed\nmkfs.exfat failed");
    EXPECT_EQ(joined(failures, ", ", &Failure::tool), "umount, mkfs.exfat");
    const std::vector<std::string> cells{"a", "b"};
    EXPECT_EQ(joined(cells, ",", [](const std::string& cell) { return "[" + cell + "]"; }),
              "[a],[b]");
    EXPECT_EQ(joined(std::vector<Failure>{}, "\n", &Failure::description), "");
}
