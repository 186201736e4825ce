/*
 * Runs xmlEscaped over texts for different document needs and checks xmlCanCarry, which tells
 * whether XML can hold a text as it is. Texts it can hold get entities alone; for the others the
 * unfit bytes are written in percent form, or left out when the caller asks for that.
 */
#include "DITKit/Support/XMLText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DITKit;

TEST(XMLText, EscapesWhatEachDocumentAsks) {
    struct Case {
        const char* name;
        std::string text;
        XMLEscapes escapes;
        std::string written;
    };
    // The ampersand has to be replaced before the other characters, or the "&" of a fresh "&lt;"
    // would be escaped again. With leaveOutUncarriable no percent form is written, so "100%" keeps
    // its sign bare.
    const std::vector<Case> cases{
        {"markup, ampersand first", "a&b<c>d", {}, "a&amp;b&lt;c&gt;d"},
        {"an entity is escaped once", "&amp;", {}, "&amp;amp;"},
        {"quotes only when asked", "say \"hi\"", {}, "say \"hi\""},
        {"quotes in an attribute", "say \"hi\"", {.quote = true}, "say &quot;hi&quot;"},
        {"an apostrophe stays", "it's", {.quote = true}, "it's"},
        {"a carriage return when asked", "a\rb", {.carriageReturn = true}, "a&#13;b"},
        {"a carriage return otherwise", "a\rb", {}, "a\rb"},
        {"tab and line feed stay", "a\tb\nc", {.quote = true, .carriageReturn = true}, "a\tb\nc"},
        {"a percent sign alone stays", "100%", {}, "100%"},
        {"other scripts stay", "Ünit — 東京 🎬", {}, "Ünit — 東京 🎬"},
        {"uncarriable characters left out when asked",
         "bell\x07 100% \xff&\xef\xbf\xbe",
         {.leaveOutUncarriable = true},
         "bell 100% &amp;"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(xmlEscaped(each.text, each.escapes), each.written) << each.name;
    }
}

TEST(XMLText, TextsXMLCannotCarryAreWrittenInPercentForm) {
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    };
    // Once any byte needs the percent form, the text's own percent signs become %25, so "50%\x1F"
    // gives "50%25%1F" and can be read back without doubt. A character XML forbids is written byte
    // by byte: U+FFFE is EF BF BE in UTF-8.
    const std::vector<Case> cases{
        {"a control character", std::string("A\x01.mov"), "A%01.mov"},
        {"a byte that is not UTF-8", std::string("clip\xFF.mov"), "clip%FF.mov"},
        {"its own percent signs told apart", std::string("50%\x1F"), "50%25%1F"},
        {"escapes still apply", std::string("a&\x02"), "a&amp;%02"},
        {"U+FFFE", "x\uFFFE", "x%EF%BF%BE"},
        {"a lone surrogate's bytes", std::string("\xED\xA0\x80"), "%ED%A0%80"},
    };
    for (const auto& each : cases) {
        EXPECT_FALSE(xmlCanCarry(each.text)) << each.name;
        EXPECT_EQ(xmlEscaped(each.text, {}), each.written) << each.name;
    }
    EXPECT_TRUE(xmlCanCarry("tab\tline\ncr\r"));
    EXPECT_TRUE(xmlCanCarry(""));
}
