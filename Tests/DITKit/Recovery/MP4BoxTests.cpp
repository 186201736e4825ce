/*
 * Parses box trees from byte strings built in memory, edits them and writes them back, with the
 * serialised bytes as the main evidence. Parsing starts from a type and a payload without its
 * header, and serialising puts the header back, so an intact tree must return the bytes it came
 * from. The last two tests cover the limits: nesting depth and the 32-bit size field.
 */
#include "BoxBytes.h"
#include "DITKit/Recovery/MP4Box.h"
#include "DITKit/Recovery/RecoveryError.h"

#include <gtest/gtest.h>

using namespace DITKit;
using namespace BoxBytes;

namespace {

MP4Box::Pointer parsed(const std::string& type, const std::string& payload) {
    return MP4Box::parse(type, payload);
}

} // namespace

TEST(MP4Box, ParsesContainersKeepsLeavesAndSerialisesBack) {
    const std::string stbl = box("stbl", box("stsd", std::string(16, 's')) + box("stts", "tt"));
    const std::string trak =
        box("trak", box("tkhd", std::string(84, 't')) + box("mdia", box("minf", stbl)));
    const std::string udta = box("udta", box("\xA9nam", "name") + box("meta", box("hdlr", "x")));
    const std::string payload = box("mvhd", std::string(100, 'm')) + trak + udta;
    const auto moov = parsed("moov", payload);

    ASSERT_EQ(moov->children.size(), 3u);
    // Each name in the path goes one level down, from the children of moov to the leaf that holds
    // the payload.
    EXPECT_EQ(moov->first({"trak", "mdia", "minf", "stbl", "stsd"})->payload, std::string(16, 's'));
    EXPECT_EQ(moov->first({"udta"})->children[0]->type(), "\xA9nam");
    EXPECT_TRUE(moov->first({"udta", "meta"})->children.empty()) << "meta is a leaf";
    EXPECT_EQ((moov->serialize()), box("moov", payload));
}

TEST(MP4Box, TrailingBytesAndMalformedChildrenAreDropped) {
    struct Case {
        const char* name;
        std::string payload;
        std::string serialised;
    };
    const std::string child = box("free", "abcd");
    // Parsing stops at the first bad child and keeps those before it. The last case is valid: a
    // size of 1 announces a 64-bit size, and 20 less the 16-byte header leaves 4 bytes, written
    // back as a 12-byte box.
    const std::vector<Case> cases{
        {"four zero bytes after the last child", child + std::string(4, '\0'), box("udta", child)},
        {"child size 0", child + be32(0) + "skip" + "abcd", box("udta", child)},
        {"child past the end", child + be32(100) + "skip" + "abcd", box("udta", child)},
        {"64-bit child size below 16", child + be32(1) + "skip" + be64(8), box("udta", child)},
        {"64-bit child size comes back as 32-bit", be32(1) + "skip" + be64(20) + "abcd",
         box("udta", box("skip", "abcd"))},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ((parsed("udta", each.payload)->serialize()), each.serialised);
    }
}

TEST(MP4Box, PathLookupsAndEdits) {
    auto trak = parsed("trak", box("tkhd", "1") + box("edts", box("elst", "e")) + box("mdia") +
                                   box("edts", box("elst", "f")));
    EXPECT_EQ(trak->first({}), nullptr);
    EXPECT_EQ(trak->first({"mdia", "minf"}), nullptr);
    EXPECT_EQ(trak->all("edts").size(), 2u);
    EXPECT_TRUE(trak->first({"mdia"})->isContainer()) << "an empty container stays one";

    // Both edts boxes go, not just the first.
    trak->removeAll({"edts"});
    EXPECT_EQ((trak->serialize()), box("trak", box("tkhd", "1") + box("mdia")));

    trak->replace("tkhd", MP4Box::make("tkhd", "2"));
    // With no edts left to replace, the new box is added at the end; tkhd above kept its place.
    trak->replace("edts", MP4Box::make("edts", {}, {MP4Box::make("elst", "g")}));
    EXPECT_EQ((trak->serialize()),
              box("trak", box("tkhd", "2") + box("mdia") + box("edts", box("elst", "g"))));
}

TEST(MP4Box, DeeplyNestedContainersStopAtTheDepthLimit) {
    // 100,000 udta boxes, each inside the one before.
    constexpr int depth = 100000;
    // Sizes are worked out from the innermost box outwards, as each box includes those inside it:
    // three levels would give 24, 16 and 8. The headers are then written from the outside in.
    std::string nested;
    std::vector<std::uint32_t> sizes(depth);
    std::uint32_t size = 8;
    for (int level = depth - 1; level >= 0; --level) {
        sizes[std::size_t(level)] = size;
        size += 8;
    }
    nested.reserve(std::size_t(depth) * 8);
    for (int level = 0; level < depth; ++level) {
        nested += be32(sizes[std::size_t(level)]) + "udta";
    }
    const auto root = parsed("udta", nested);
    int levels = 0;
    // Goes down through the first child; the root is not counted, so the result is the number of
    // levels below it.
    for (auto node = root; !node->children.empty(); node = node->children[0]) {
        ++levels;
    }
    EXPECT_EQ(levels, MP4Box::maximumDepth);
}

TEST(MP4Box, ABoxTooLargeForA32BitSizeIsRefused) {
    auto moov = MP4Box::make("moov");
    // 65,536 children that share one 64 KiB payload: 4 GiB and more, allocated once.
    const auto piece = MP4Box::make("free", std::string(std::size_t(1) << 16, '\0'));
    // Each child takes 65544 bytes with its header, so the total is 4295491584, above the
    // 4294967295 that 32 bits can hold.
    moov->children.assign(std::size_t(1) << 16, piece);
    try {
        moov->serialize();
        FAIL() << "no error";
    } catch (const RecoveryError& error) {
        EXPECT_EQ(error.kind(), RecoveryError::Case::ioFailed);
    }
}
