/*
 * Checks reading integers and tags from a view of bytes in either byte order, and the bounds rule
 * behind it: a read that does not fit entirely gives nullopt or false instead of a partial value.
 * The tests share a 14-byte header, so the offsets in them can be counted against it.
 */
#include "DITKit/Support/ByteView.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace DITKit;

namespace {

// Added to an offset of 8 this overflows a signed 64-bit sum, so it catches a bounds check that
// simply adds offset and count.
constexpr auto huge = std::numeric_limits<std::int64_t>::max();

// A box header: size 0x00000018, type "ftyp", then a little-endian RIFF size.
const std::string header("\x00\x00\x00\x18"
                         "ftyp"
                         "\x24\x08\x00\x00\xA9\x01",
                         14);

} // namespace

TEST(ByteView, ReadsIntegersInBothByteOrders) {
    // The header is built with its length because it starts with a zero byte. Its literal is split
    // before "ftyp" because the f would otherwise be read as another digit of \x18.
    const ByteView view(header);
    EXPECT_EQ(view.bigEndian<std::uint32_t>(0), 0x18u);
    EXPECT_EQ(view.littleEndian<std::uint32_t>(8), 0x0824u);
    EXPECT_EQ(view.bigEndian<std::uint16_t>(12), 0xA901u);
    EXPECT_EQ(view.littleEndian<std::uint16_t>(12), 0x01A9u);
    EXPECT_EQ(view.bigEndian<std::uint8_t>(12), 0xA9u);
    EXPECT_EQ(view.bigEndian<std::uint64_t>(0), 0x0000001866747970u);
    // Covers offsets 6 to 13, ending exactly on the last byte: 79 70 24 08 00 00 A9 01, read from
    // the back.
    EXPECT_EQ(view.littleEndian<std::uint64_t>(6), 0x01A900000824'7079u);
    EXPECT_TRUE(view.holdsAt(4, "ftyp"));
    EXPECT_FALSE(view.holdsAt(4, "moov"));
}

TEST(ByteView, EveryReadThatWouldLeaveTheBytesIsAbsent) {
    const ByteView view(header);
    struct Case {
        const char* name;
        std::int64_t offset;
        std::int64_t count;
        bool inside;
    };
    // An empty range may sit at the end, offset 14, but not beyond it at 15.
    const std::vector<Case> cases{
        {"all of it", 0, 14, true},
        {"nothing at the end", 14, 0, true},
        {"one past the end", 14, 1, false},
        {"a count past the end", 10, 5, false},
        {"a negative offset", -1, 2, false},
        {"a negative count", 2, -1, false},
        {"an offset past the end", 15, 0, false},
        {"a sum beyond 64 bits", 8, huge, false},
        {"the largest offset", huge, 1, false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(view.holds(each.offset, each.count), each.inside) << each.name;
        EXPECT_EQ(view.bytes(each.offset, each.count).has_value(), each.inside) << each.name;
    }
    EXPECT_EQ(view.bigEndian<std::uint32_t>(11), std::nullopt);
    EXPECT_EQ(view.littleEndian<std::uint64_t>(7), std::nullopt);
    EXPECT_EQ(view.bigEndian<std::uint16_t>(-1), std::nullopt);
    EXPECT_EQ(view.bigEndian<std::uint64_t>(huge), std::nullopt);
    // The two bytes at 12 and 13 match, but the third would lie past the end, so a matching start
    // is not enough.
    EXPECT_FALSE(view.holdsAt(12, "\xA9\x01?"));
    EXPECT_EQ(ByteView().bigEndian<std::uint8_t>(0), std::nullopt);
}

TEST(ByteView, APartReadsFromItsOwnStart) {
    const ByteView view(header);
    const auto rest = view.from(4);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->size(), 10);
    EXPECT_TRUE(rest->holdsAt(0, "ftyp"));
    // Offset 7 in the part is 11 in the header, and four bytes from there would need a fifteenth.
    EXPECT_EQ(rest->bigEndian<std::uint32_t>(7), std::nullopt)
        << "the part ends where the view does";
    EXPECT_EQ(view.from(14)->size(), 0);
    EXPECT_EQ(view.from(15), std::nullopt);
}
