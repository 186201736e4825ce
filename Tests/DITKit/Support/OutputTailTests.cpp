/*
 * Checks how the end of a tool's output is cut for display, by lines or by characters, and how raw
 * bytes become text beforehand. Decoding comes first: bytes that are not UTF-8 turn into an empty
 * text, which the cutting functions then return as empty.
 */
#include "DITKit/Support/OutputTail.h"
#include "DITKit/Support/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DITKit;

namespace {

/// "line 1\n\nline 2\n\n…": `count` numbered lines with empty lines between.
std::string numberedLog(int count) {
    std::string log;
    for (int index = 1; index <= count; ++index) {
        log += "line " + std::to_string(index) + "\n\n";
    }
    return log;
}

// One row for both cutting tests: `count` means lines in the first and characters in the second.
struct TailCase {
    const char* name;
    std::string text;
    std::size_t count;
    std::string tail;
};

} // namespace

TEST(OutputTail, LastLinesSkipsEmptyOnesAndKeepsTheirOrder) {
    const std::vector<TailCase> cases{
        {"20 lines with empty ones between", numberedLog(20), 8,
         "line 13\nline 14\nline 15\nline 16\nline 17\nline 18\nline 19\nline 20"},
        {"fewer lines than asked", "a\n\nb", 4, "a\nb"},
        {"no final line feed", "x\ny\nz", 2, "y\nz"},
        {"only line feeds", "\n\n\n", 8, ""},
        {"empty", "", 8, ""},
        {"one line of a log", "Traceback\nModuleNotFoundError: No module named 'x'\n", 1,
         "ModuleNotFoundError: No module named 'x'"},
        {"a carriage return is part of its line", "a\r\nb\r\n", 1, "b\r"},
        {"none asked", "a\nb\n", 0, ""},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(lastLines(each.text, each.count), each.tail) << each.name;
    }
}

TEST(OutputTail, LastCharactersCountsCharactersNotBytes) {
    const std::string accent = "e\u0301"; // one character of two code points
    // "ñandú" is five characters in seven bytes, so three characters are the last four bytes. The
    // emoji is three code points held together by a joiner, and cutting between them would leave
    // half a character.
    const std::vector<TailCase> cases{
        {"longer than asked", std::string(1500, 'a') + std::string(500, 'b'), 500,
         std::string(500, 'b')},
        {"shorter than asked", "short", 500, "short"},
        {"multibyte characters", "ñandú", 3, "ndú"},
        {"a combined character stays whole", "x" + accent + accent, 2, accent + accent},
        {"an emoji sequence is one character", "a\U0001F469\u200D\U0001F4BB", 1,
         "\U0001F469\u200D\U0001F4BB"},
        {"empty", "", 400, ""},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(lastCharacters(each.text, each.count), each.tail) << each.name;
    }
}

TEST(OutputTail, OutputThatIsNotUTF8DecodesAsEmpty) {
    EXPECT_EQ(utf8TextOrEmpty("ffmpeg: error\n"), "ffmpeg: error\n");
    // \xC3 opens a two-byte sequence that \x28 cannot continue. One such byte empties the whole
    // text; the valid part is not kept.
    EXPECT_EQ(utf8TextOrEmpty("bad \xC3\x28 byte"), "");
    EXPECT_EQ(lastCharacters(utf8TextOrEmpty("x\xFF"), 500), "");
}
