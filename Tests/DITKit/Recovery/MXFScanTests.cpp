/*
 * Checks MXFScan from the bottom up: decoding BER lengths, recognising partition keys, then
 * walking runs of key-length-value triplets. The helpers build keys and triplets as byte strings,
 * which go straight to the parsers or into a temporary file that is walked through FileReader.
 * Clips encoded by ffmpeg at run time cover the real layout, and handmade runs cover the broken
 * ones. A walk result holds the length in bytes, whether a footer key was seen, and the number of
 * whole triplets.
 */
#include "BoxBytes.h"
#include "DITKit/Recovery/MXFScan.h"
#include "DITKit/Support/FileReader.h"
#include "MediaFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

// Takes ints because values such as 0x83 would be a narrowing error in a list of signed chars;
// push_back also keeps zero bytes, which a C string would end at.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (int value : values) {
        result.push_back(char(value));
    }
    return result;
}

// Appends the kind and two status bytes to the shared prefix. The kind lands at index 13, the byte
// PartitionKeysByKind overwrites.
std::string partitionKey(std::uint8_t kind) {
    std::string key(MXFScan::partitionPrefix.begin(), MXFScan::partitionPrefix.end());
    return key + char(kind) + std::string(2, '\x04');
}

/// A KLV triplet with a one-byte BER length.
std::string triplet(const std::string& key, std::size_t length) {
    // A single length byte in the short form reaches only 127; from 128 on the byte would read as
    // a long-form marker, so callers must stay below that.
    return key + char(length) + std::string(length, 'v');
}

std::string otherKey() {
    // The explicit 16 keeps the final zero byte, which the constructor from a plain C string would
    // drop.
    return std::string("\x06\x0E\x2B\x34\x01\x02\x01\x01\x0D\x01\x03\x01\x15\x01\x05\x00", 16);
}

std::optional<MXFScan::Walk> walkWhole(const fs::path& path) {
    const auto file = FileReader::open(path);
    return MXFScan::walk(file, 0, file.size());
}

} // namespace

TEST(MXFScan, BERLengths) {
    struct Case {
        std::string bytes;
        std::optional<MXFScan::BERLength> expected;
    };
    // Below 0x80 the byte is the length itself; otherwise its low 7 bits count the length bytes
    // that follow, so 83 01 00 00 gives 65536 and uses 4 bytes. Refused are a value above the
    // signed 64-bit maximum, the indefinite form 0x80, nine length bytes even when their value is
    // just 1, and input that ends too early.
    const std::vector<Case> cases{
        {bytes({0x7F}), MXFScan::BERLength{127, 1}},
        {bytes({0x83, 0x01, 0x00, 0x00}), MXFScan::BERLength{65536, 4}},
        {bytes({0x88, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         MXFScan::BERLength{0x7FFFFFFFFFFFFFFF, 9}},
        {bytes({0x88, 0x80, 0, 0, 0, 0, 0, 0, 0}), std::nullopt},
        {bytes({0x80}), std::nullopt},
        {bytes({0x89, 0, 0, 0, 0, 0, 0, 0, 0, 1}), std::nullopt},
        {bytes({0x83, 0x01, 0x00}), std::nullopt},
        {bytes({}), std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(MXFScan::berLength(each.bytes, 0), each.expected);
    }
}

TEST(MXFScan, PartitionKeysByKind) {
    const std::string header = partitionKey(2);
    const std::string key = header;
    EXPECT_TRUE(MXFScan::isPartitionKey(key, 0));
    EXPECT_TRUE(MXFScan::isPartitionKey(key, 0, MXFScan::PartitionKind::header));
    EXPECT_FALSE(MXFScan::isPartitionKey(key, 0, MXFScan::PartitionKind::footer));
    EXPECT_FALSE(MXFScan::isPartitionKey(key.substr(0, 15), 0)) << "cut off";
    // From offset 1 the prefix no longer lines up, and only 15 bytes remain.
    EXPECT_FALSE(MXFScan::isPartitionKey(key, 1));
    std::string other = key;
    // Only the kind changes, to 5, so the prefix alone must not be enough for a match.
    other[13] = 5;
    EXPECT_FALSE(MXFScan::isPartitionKey(other, 0));
    EXPECT_EQ(MXFScan::partitionKind(4), MXFScan::PartitionKind::footer);
    EXPECT_EQ(MXFScan::partitionKind(1), std::nullopt);
}

TEST(MXFScan, WalksClipsMadeByFFmpegWithAndWithoutTheirFooter) {
    TestSupport::TemporaryFolder folder;
    MediaFixtures::mxfClip(folder / "a.mxf", 1);
    MediaFixtures::mxfClip(folder / "b.mxf", 2);
    const auto size = std::int64_t(fs::file_size(folder / "a.mxf"));

    const auto whole = walkWhole(folder / "a.mxf");
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->complete());
    EXPECT_EQ(whole->length, size);
    EXPECT_GE(whole->klvCount, 3);

    // Cutting at two thirds removes the footer and leaves an unfinished triplet at the end, so the
    // counted length must stay below the size of the cut file.
    MediaFixtures::copyPrefix(folder / "a.mxf", folder / "cut.mxf", size * 2 / 3);
    const auto cut = walkWhole(folder / "cut.mxf");
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->sawFooter);
    EXPECT_LT(cut->length, size * 2 / 3);
    EXPECT_LT(cut->klvCount, whole->klvCount);

    TestSupport::writeFile(folder / "both.mxf", TestSupport::readFile(folder / "a.mxf") +
                                                    TestSupport::readFile(folder / "b.mxf"));
    const auto first = walkWhole(folder / "both.mxf");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, *whole) << "the walk stops at the second clip's header partition";
    const auto file = FileReader::open(folder / "both.mxf");
    // The start and the limit are both offsets in the file, while the resulting length counts from
    // the start.
    const auto second = MXFScan::walk(file, size, file.size());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->sawFooter);
    EXPECT_EQ(second->length, file.size() - size);
}

TEST(MXFScan, ShortOrBrokenRunsOfTriplets) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<MXFScan::Walk> expected;
    };
    // Sizes used below: header and footer take 16 + 1 + 20 = 37 bytes, body 16 + 1 + 10 = 27.
    // Header and two bodies therefore give a length of 91.
    const std::string header = triplet(partitionKey(2), 20);
    const std::string body = triplet(otherKey(), 10);
    const std::string footer = triplet(partitionKey(4), 20);
    // Fewer than three whole triplets give no result. When a run breaks later, the walk keeps what
    // it had: length 91 and count 3, without the bad triplet or the valid body behind it. A footer
    // key followed by length 127 and no value sets the footer flag but adds nothing to length or
    // count.
    const std::vector<Case> cases{
        {"two triplets", header + body, std::nullopt},
        {"three triplets", header + body + body,
         MXFScan::Walk{std::int64_t(header.size() + 2 * body.size()), false, 3}},
        {"with footer", header + body + footer,
         MXFScan::Walk{std::int64_t(header.size() + body.size() + footer.size()), true, 3}},
        {"a footer key whose triplet runs past the end still counts as seen",
         header + body + body + partitionKey(4) + char(0x7F),
         MXFScan::Walk{std::int64_t(header.size() + 2 * body.size()), true, 3}},
        {"a key without the SMPTE prefix ends the walk",
         header + body + body + triplet(std::string(16, 'x'), 4) + body,
         MXFScan::Walk{std::int64_t(header.size() + 2 * body.size()), false, 3}},
        {"an indefinite length ends the walk",
         header + body + body + otherKey() + char(0x80) + body,
         MXFScan::Walk{std::int64_t(header.size() + 2 * body.size()), false, 3}},
        {"a length beyond 64 bits ends the walk",
         header + body + body + otherKey() + "\x88\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + body,
         MXFScan::Walk{std::int64_t(header.size() + 2 * body.size()), false, 3}},
    };
    TestSupport::TemporaryFolder folder;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TestSupport::writeFile(folder / "clip.mxf", each.bytes);
        EXPECT_EQ(walkWhole(folder / "clip.mxf"), each.expected);
    }
    // The file still holds the bytes of the last case, so its start is a valid run and only the
    // limits passed here can make the walk fail.
    const auto file = FileReader::open(folder / "clip.mxf");
    EXPECT_EQ(MXFScan::walk(file, 0, 16), std::nullopt) << "a limit below one triplet";
    // This start lies far past the end of the file, and adding even one 16-byte key to it would
    // overflow a signed 64-bit offset.
    EXPECT_EQ(MXFScan::walk(file, 0x7FFFFFFFFFFFFFF0, 0x7FFFFFFFFFFFFFFF), std::nullopt);
}
