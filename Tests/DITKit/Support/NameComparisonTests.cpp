/*
 * Checks when two file names count as one under the two comparisons, one that ignores letter case
 * and one that is exact. Each pair goes through both same() and key(), which have to agree.
 */
#include "DITKit/Support/NameComparison.h"

#include <gtest/gtest.h>

using namespace DITKit;

TEST(NameComparison, IgnoringLetterCaseFoldsEveryLetterAsADriveWould) {
    struct Case {
        const char* a;
        const char* b;
        bool oneFile;
    };
    // The hex escapes hold bytes that are not valid UTF-8; there 0xC4 and 0xE4 stay different,
    // though they would be Ä and ä in Latin-1.
    const Case cases[]{
        {"A001.MOV", "a001.mov", true},
        {"\u00c4001.mhl", "\u00e4001.mhl", true},       // Ä, ä
        {"STRASSE.wav", "stra\u00dfe.wav", true},       // ß folds to ss
        {"\u03a3\u0391.mov", "\u03c3\u03b1.mov", true}, // Greek capitals
        {"\u03c3.mov", "\u03c2.mov", true},             // final sigma
        {"I.mov", "i.mov", true},                       // not the Turkish dotless i
        {"CLIP/A.mov", "clip/a.mov", true},             // folders fold too
        {"X\xff.mov", "x\xff.mov", true},               // not UTF-8: ASCII letters fold
        {"\xc4.mov", "\xe4.mov", false},                // ... and nothing else
        {"e\u0301.mov", "\u00e9.mov", false},           // no normalisation
        {"a001.mov", "a002.mov", false},
    };
    const auto ignoring = NameComparison::ignoringLetterCase();
    const auto exact = NameComparison::exact();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(ignoring.same(c.a, c.b), c.oneFile);
        // Equal keys must mean the same name, or lookups by key would contradict same().
        EXPECT_EQ(ignoring.key(c.a) == ignoring.key(c.b), c.oneFile);
        EXPECT_FALSE(exact.same(c.a, c.b));
        EXPECT_TRUE(exact.same(c.a, c.a));
        // The exact key is the name itself, unchanged.
        EXPECT_EQ(exact.key(c.a), c.a);
    }
    EXPECT_TRUE(ignoring.ignoresLetterCase());
    EXPECT_FALSE(exact.ignoresLetterCase());
}
