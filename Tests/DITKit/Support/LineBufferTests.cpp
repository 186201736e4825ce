/*
 * Checks the splitting of text that arrives in arbitrary pieces into lines. The buffer keeps what
 * has no line feed yet and hands out finished lines on request, while the reader built by
 * lineReader passes them to a callback as they complete.
 */
#include "DITKit/Support/LineBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DITKit;

namespace {

// The pieces in order of arrival, the lines expected without their line feed, and the text left
// waiting at the end.
struct PiecesCase {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    std::string pending;
};

const std::vector<PiecesCase> piecesCases{
    {"a line cut across pieces", {"fr", "ame=1", "2\nfps"}, {"frame=12"}, "fps"},
    {"several lines in one piece", {"a=1\nb=2\nc=3\n"}, {"a=1", "b=2", "c=3"}, ""},
    {"empty lines are lines", {"\n\nx\n"}, {"", "", "x"}, ""},
    {"a carriage return stays in its line", {"a\r\n"}, {"a\r"}, ""},
    {"no line feed yet", {"progress=continue"}, {}, "progress=continue"},
    {"a line feed alone in a piece", {"key=value", "\n"}, {"key=value"}, ""},
};

} // namespace

TEST(LineBuffer, HandsOutEachLineOnceItsLineFeedHasArrived) {
    for (const auto& each : piecesCases) {
        LineBuffer buffer;
        std::vector<std::string> lines;
        for (const auto& piece : each.pieces) {
            buffer.append(piece);
            // Drained after each piece, since one piece may complete several lines or none.
            while (auto line = buffer.takeLine()) {
                lines.push_back(std::move(*line));
            }
        }
        EXPECT_EQ(lines, each.lines) << each.name;
        EXPECT_EQ(buffer.pending(), each.pending) << each.name;

        std::vector<std::string> read;
        // The same pieces must give the same lines through the callback. Each is copied into a
        // string, as a view need not outlive the call.
        auto reader = lineReader([&](std::string_view line) { read.emplace_back(line); });
        for (const auto& piece : each.pieces) {
            reader(piece);
        }
        EXPECT_EQ(read, each.lines) << each.name << " (through a reader)";
    }
}

TEST(LineBuffer, LinesLeftInTheBufferWaitForTheCaller) {
    // A reader may stop taking lines (after a last progress block) and come
    // back to them with the next piece.
    LineBuffer buffer;
    buffer.append("progress=end\nlate=1\n");
    EXPECT_EQ(buffer.takeLine(), "progress=end");
    // Taking a line leaves later ones untouched, with their line feeds still in place.
    EXPECT_EQ(buffer.pending(), "late=1\n");
    buffer.append("later=2\n");
    EXPECT_EQ(buffer.takeLine(), "late=1");
    EXPECT_EQ(buffer.takeLine(), "later=2");
    EXPECT_EQ(buffer.takeLine(), std::nullopt);
    EXPECT_EQ(buffer.pending(), "");
}

TEST(LineBuffer, ManyPiecesInARowStayInStep) {
    LineBuffer buffer;
    for (int index = 0; index < 100000; ++index) {
        // Each piece ends one line and starts the next with "spe", so from the second round on the
        // line joins two pieces, as in "speout_time_us=1". One line feed a piece means one line to
        // take.
        buffer.append("out_time_us=" + std::to_string(index) + "\nspe");
        EXPECT_EQ(buffer.takeLine(),
                  (index == 0 ? "" : "spe") + std::string("out_time_us=") + std::to_string(index));
    }
    EXPECT_EQ(buffer.pending(), "spe");
}
