/*
 * Checks the text helpers on composed, decomposed and ill-formed UTF-8: composition, sorting,
 * case, user-visible characters, trimming and line splitting, along with the regular expressions.
 * File names may hold bytes that are no valid text, so several tests end with such bytes and
 * expect them back unchanged instead of an error.
 */
#include "DITKit/Support/Regex.h"
#include "DITKit/Support/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DITKit;

TEST(Unicode, CanonicalCompositionLeavesInvalidTextAlone) {
    EXPECT_EQ(canonicalComposition("Cafe\u0301"), "Caf\u00e9");
    EXPECT_EQ(canonicalComposition("Caf\u00e9"), "Caf\u00e9");
    EXPECT_EQ(canonicalComposition(""), "");
    // \xff and \xfe occur nowhere in UTF-8. Such a text must come back byte for byte, since a
    // changed name would no longer lead to its file.
    const std::string invalid = "clip\xff\xfe.mov";
    EXPECT_FALSE(isValidUTF8(invalid));
    EXPECT_EQ(canonicalComposition(invalid), invalid);
    EXPECT_FALSE(isValidUTF8("\xc0\xaf"));     // overlong "/"
    EXPECT_FALSE(isValidUTF8("\xed\xa0\x80")); // a surrogate
    EXPECT_TRUE(isValidUTF8("A001 \u2014 \U0001F3AC"));
}

TEST(Unicode, SortsByCodePointsAfterCompositionAndInvalidNamesByBytes) {
    std::vector<std::string> names{"a.mov",        "B/a.mov",   "A/z.mov", "\u00e9.mov",
                                   "e\u0301a.mov", "z\xff.mov", "Z.mov"};
    std::stable_sort(names.begin(), names.end(), codePointLess);
    // Capitals come first because their code points are lower. "z\xff" stands before "é" as z is
    // 0x7A and é starts with byte 0xC3. Of the last two names, "." (0x2E) sorts before "a" (0x61).
    // Without composition the final name would start with a plain "e" and land before "z".
    const std::vector<std::string> expected{"A/z.mov",   "B/a.mov",    "Z.mov",       "a.mov",
                                            "z\xff.mov", "\u00e9.mov", "e\u0301a.mov"};
    EXPECT_EQ(names, expected);
    // A decomposed name sorts where its composed form does: "é" (U+00E9) < "éa".
    EXPECT_TRUE(codePointLess("\u00e9", "e\u0301a"));
}

TEST(Unicode, CaseMappingIsFullAndLocaleFree) {
    EXPECT_EQ(uppercased("a001.rdc"), "A001.RDC");
    EXPECT_EQ(uppercased("stra\u00dfe"), "STRASSE");
    EXPECT_EQ(uppercased("i"), "I"); // not the Turkish dotted capital
    // One ill-formed byte leaves the whole text as it is, including the "x" that could have been
    // mapped.
    EXPECT_EQ(uppercased("x\xff"), "x\xff");
    EXPECT_EQ(lowercased("CUBE"), "cube");
    EXPECT_EQ(lowercased("\u00c9T\u00c9"), "\u00e9t\u00e9");
    EXPECT_EQ(lowercased("I"), "i"); // not the Turkish dotless small i
    EXPECT_EQ(lowercased("X\xff"), "X\xff");
}

TEST(Unicode, GraphemesAreTheCharactersAUserSees) {
    // A line break of two characters counts as one, and an ill-formed byte counts as one of its
    // own.
    const std::pair<std::string, std::size_t> cases[]{
        {"", 0},
        {"abc", 3},
        {"e\u0301", 1},
        {"\U0001F1E9\U0001F1EA", 1},       // a flag: two regional indicators
        {"\U0001F469\u200D\U0001F4BB", 1}, // a ZWJ sequence
        {"\u2500\u2500\u2026", 3},         // rule and ellipsis
        {"\r\n", 1},
        {"a\xff", 2},
    };
    for (const auto& [text, count] : cases) {
        EXPECT_EQ(graphemeCount(text), count) << text;
    }
    const auto pieces = graphemes("ae\u0301z");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1], "e\u0301");
}

TEST(Regex, OptionsGroupsAndRepeatedMatches) {
    const auto tag = Regex::compile("<NAME>\\s*(.*?)\\s*</NAME>",
                                    {.caseInsensitive = true, .dotMatchesLineBreaks = true});
    ASSERT_TRUE(tag);
    // The lazy group ends each match at its nearest closing tag; a greedy one would run on to the
    // last. The \s* on either side takes the blanks, so " Boom\n" yields "Boom".
    const auto all = tag->allMatches("<name> Boom\n</name><NAME>\nMix L</NAME><NAME></NAME>");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0][1], "Boom");
    EXPECT_EQ(all[1][1], "Mix L");
    EXPECT_EQ(all[2][1], "");

    const auto strict = Regex::compile("<NAME>(.*)</NAME>", {});
    ASSERT_TRUE(strict);
    EXPECT_FALSE(strict->firstMatch("<NAME>a\nb</NAME>"));
    EXPECT_FALSE(strict->firstMatch("<name>a</name>"));

    const auto optional = Regex::compile("(a)|(b)", {});
    const auto match = optional->firstMatch("xb");
    ASSERT_TRUE(match);
    EXPECT_EQ((*match)[0], "b");
    // A group that took no part is nullopt, which differs from the empty text of a group that
    // matched nothing, as in the third <NAME> above.
    EXPECT_EQ((*match)[1], std::nullopt);
    EXPECT_EQ((*match)[2], "b");

    // A pattern that does not compile gives an empty result, so callers must test it before use.
    EXPECT_FALSE(Regex::compile("(unclosed", {}));
    const auto word = Regex::compile("sc(?:ene)?\\s*([0-9]+[a-z]?)\\b", {.caseInsensitive = true});
    // The option lets [a-z] take the capital B, and the group returns it in the case it was
    // written in.
    EXPECT_EQ((*word->firstMatch("SCENE 12B take 3"))[1], "12B");
}

TEST(Unicode, TrimmingLowerCasingAndLines) {
    // Trimming covers the no-break, em and ideographic spaces as well as ASCII blanks, but leaves
    // the space inside the text.
    EXPECT_EQ(trimmedWhitespace(" \t\n\u00A0\u2003 Hello there \r\n\u3000"), "Hello there");
    EXPECT_EQ(trimmedWhitespace("   "), "");
    EXPECT_EQ(trimmedWhitespace("\xff "), "\xff"); // an ill-formed byte is text
    EXPECT_EQ(trimmedBlanks(" \t SCENE \u00A0"), "SCENE");
    EXPECT_EQ(trimmedBlanks("\nSCENE\n"), "\nSCENE\n"); // line breaks stay

    EXPECT_EQ(lowercased("[DRUMS] \u00C9T\u00C9"), "[drums] \u00E9t\u00E9");
    EXPECT_EQ(lowercased("I"), "i"); // not the Turkish dotless i

    const std::vector<std::string_view> lines{"a", "b", " ", "c", "d", "e", "f"};
    // "\r\n" is one break, and vertical tab, form feed, U+0085, U+2028 and U+2029 end lines too.
    // The line holding a single space is not empty and stays.
    EXPECT_EQ(nonEmptyLines("a\r\nb\n\n \vc\fd\u0085e\u2028f\u2029"), lines);
    EXPECT_TRUE(nonEmptyLines("").empty());
    EXPECT_TRUE(nonEmptyLines("\n\r\n").empty());
}
