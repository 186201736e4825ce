/*
 * Checks the three hash algorithms against fixed reference values and the system's own tools, then
 * checks the Digest type that stores their results. Two helpers hash a text, one in a single
 * update and one in pieces, and most comparisons go through them. The streaming tests require that
 * neither the split of the input nor an early finalize changes the outcome. The remaining tests
 * pin the algorithm names and hash list elements, and which hex texts a Digest accepts.
 */
#include "DITKit/Hashing/CryptoHasher.h"
#include "DITKit/Hashing/Digest.h"
#include "DITKit/Hashing/HashAlgorithm.h"
#include "DITKit/Hashing/XXH64Hasher.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;

namespace {

// Hashes everything in one update, which makes it the yardstick for the split and resumed streams.
std::string digestOf(HashAlgorithm algorithm, std::string_view bytes) {
    auto hasher = makeHasher(algorithm);
    hasher->update(bytes.data(), bytes.size());
    return hasher->finalizeHex();
}

/// Feeds `bytes` in pieces of `piece` bytes (the last one shorter).
std::string digestInPieces(HashAlgorithm algorithm, std::string_view bytes, std::size_t piece) {
    // The piece size must not be zero, or the offset would never advance. For empty input the loop
    // does not run, and the hasher is finalized without an update.
    auto hasher = makeHasher(algorithm);
    for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
        const auto slice = bytes.substr(offset, piece);
        hasher->update(slice.data(), slice.size());
    }
    return hasher->finalizeHex();
}

// XXH64 consumes input in stripes of 32 bytes, which is why the table has inputs of 31, 32 and 33.
// Digests with leading zeros show that padding is kept: without it "00823829e21cfff8" would come
// out as 14 digits instead of 16.
struct KnownDigest {
    HashAlgorithm algorithm;
    std::string input;
    std::string digest;
};

// Values from xxhsum -H1, md5sum and sha256sum. The "corvessa-N" inputs were
// chosen because their digests begin with zero nibbles.
const std::vector<KnownDigest> knownDigests{
    {HashAlgorithm::xxhash64, "", "ef46db3751d8e999"},
    {HashAlgorithm::xxhash64, "abc", "44bc2cf5ad770999"},
    {HashAlgorithm::xxhash64, std::string(31, 'a'), "fe47067cda802916"},
    {HashAlgorithm::xxhash64, std::string(32, 'a'), "856e843298f99ad7"},
    {HashAlgorithm::xxhash64, std::string(33, 'a'), "18f3ff0c21e3b24b"},
    {HashAlgorithm::xxhash64, "corvessa-111", "00823829e21cfff8"},
    {HashAlgorithm::md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {HashAlgorithm::md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {HashAlgorithm::md5, "corvessa-30", "00c6c748c835421eee07b7f7e5ff9523"},
    {HashAlgorithm::sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {HashAlgorithm::sha256, "abc",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {HashAlgorithm::sha256, "corvessa-295",
     "00f19d8f28d0a377036f36ac1238da79d88ee1bf995b969e000ee95f6617c849"},
};

} // namespace

TEST(Digests, KnownInputsGiveTheReferenceDigests) {
    for (const auto& known : knownDigests) {
        SCOPED_TRACE(std::string(rawValue(known.algorithm)) + " of " +
                     std::to_string(known.input.size()) + " bytes");
        EXPECT_EQ(digestOf(known.algorithm, known.input), known.digest);
    }
}

TEST(Digests, AgreeWithTheSystemToolsOnFilesOfAwkwardSizes) {
    TestSupport::TemporaryFolder folder;
    const std::vector<std::pair<HashAlgorithm, std::vector<std::string>>> tools{
        {HashAlgorithm::xxhash64, {"/usr/bin/xxhsum", "-H1"}},
        {HashAlgorithm::md5, {"/usr/bin/md5sum"}},
        {HashAlgorithm::sha256, {"/usr/bin/sha256sum"}},
    };
    // The sizes sit on and around the points where the algorithms change step: 4 and 8 bytes for
    // the tail of XXH64, 32 for its stripe, and 64 for the block of MD5 and SHA-256. The largest
    // spans many blocks and ends in a partial one.
    for (std::size_t size :
         {0u, 1u, 3u, 4u, 7u, 8u, 31u, 32u, 33u, 63u, 64u, 65u, 1000u, 100003u}) {
        const auto bytes = TestSupport::patternBytes(size, static_cast<unsigned>(size));
        const auto file = folder / ("input-" + std::to_string(size));
        TestSupport::writeFile(file, bytes);
        for (const auto& [algorithm, command] : tools) {
            SCOPED_TRACE(command.front() + " on " + std::to_string(size) + " bytes");
            // The first element is the program and the rest are options, which go before the
            // file's path.
            std::vector<std::string> arguments(command.begin() + 1, command.end());
            arguments.push_back(file.string());
            const auto line = TestSupport::runTool(command.front(), arguments);
            // Each tool prints the digest first and the file name after a space, so only the part
            // before it is compared.
            EXPECT_EQ(digestOf(algorithm, bytes), line.substr(0, line.find(' ')));
        }
    }
}

TEST(Digests, AnySplitOfTheStreamGivesTheSameDigest) {
    // 4099 is prime, so each piece size except 1 leaves a shorter last piece. Sizes such as 31 and
    // 33 also make the pieces straddle stripe and block boundaries.
    const auto bytes = TestSupport::patternBytes(4099);
    for (auto algorithm : allCases<HashAlgorithm>) {
        const auto whole = digestOf(algorithm, bytes);
        for (std::size_t piece : {1u, 7u, 31u, 32u, 33u, 64u, 1000u}) {
            SCOPED_TRACE(std::string(rawValue(algorithm)) + " in pieces of " +
                         std::to_string(piece));
            EXPECT_EQ(digestInPieces(algorithm, bytes, piece), whole);
        }
    }
}

TEST(Digests, EmptyUpdatesChangeNothingAndFinalizingLeavesTheStateUsable) {
    const auto bytes = TestSupport::patternBytes(100);
    for (auto algorithm : allCases<HashAlgorithm>) {
        SCOPED_TRACE(std::string(rawValue(algorithm)));
        auto hasher = makeHasher(algorithm);
        // For XXH64, 40 bytes are one full stripe plus 8 left over. For MD5 and SHA-256 they are
        // less than a block, so everything is still pending when the digest is taken.
        hasher->update(bytes.data(), 40);
        hasher->update(bytes.data(), 0);
        const auto early = hasher->finalizeHex();
        // Finalizing must not pad or mix the running state itself: a second call would then
        // differ, and so would the digest after the 60 further bytes below.
        EXPECT_EQ(hasher->finalizeHex(), early);
        EXPECT_EQ(early, digestOf(algorithm, std::string_view(bytes).substr(0, 40)));
        hasher->update(bytes.data() + 40, 60);
        EXPECT_EQ(hasher->finalizeHex(), digestOf(algorithm, bytes));
    }
}

TEST(Digests, DigestTextsHaveFixedLengthsAndLowerCaseDigits) {
    // Two digits per byte: 8, 16 and 32 bytes.
    const std::vector<std::pair<HashAlgorithm, std::size_t>> lengths{
        {HashAlgorithm::xxhash64, 16}, {HashAlgorithm::md5, 32}, {HashAlgorithm::sha256, 64}};
    for (const auto& [algorithm, length] : lengths) {
        const auto text = digestOf(algorithm, "corvessa");
        EXPECT_EQ(text.size(), length);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    }
}

TEST(Digests, XXH64TakesTheSeed) {
    // XXH64("", seed 1) from the reference implementation.
    XXH64Hasher hasher(1);
    // No update is made, so the seed alone sets this apart from the table's digest of empty input,
    // "ef46db3751d8e999".
    EXPECT_EQ(hasher.finalizeHex(), "d5afba1336a3be4b");
}

TEST(HashAlgorithm, RawTextsAreExactAndInPickerOrder) {
    // Asserted, because the lines below index the first three cases.
    ASSERT_EQ(allCases<HashAlgorithm>.size(), 3u);
    EXPECT_EQ(rawValue(allCases<HashAlgorithm>[0]), "xxhash64");
    EXPECT_EQ(rawValue(allCases<HashAlgorithm>[1]), "md5");
    EXPECT_EQ(rawValue(allCases<HashAlgorithm>[2]), "sha256");
    for (auto algorithm : allCases<HashAlgorithm>) {
        EXPECT_EQ(fromRawValue<HashAlgorithm>(rawValue(algorithm)), algorithm);
    }
    // Matching is exact: other case, added punctuation and a mere prefix are all refused, and the
    // result is empty rather than a nearest guess.
    for (const char* text : {"XXHASH64", "MD5", "sha-256", "sha 256", "xxhash", ""}) {
        EXPECT_EQ(fromRawValue<HashAlgorithm>(text), std::nullopt) << text;
    }
}

TEST(HashAlgorithm, HashListElementsNameTheCanonicalXXH64Text) {
    // The only element whose name differs from the algorithm's raw text, so the raw text cannot be
    // used for it directly.
    EXPECT_EQ(mhlTag(HashAlgorithm::xxhash64), "xxhash64be");
    EXPECT_EQ(mhlTag(HashAlgorithm::md5), "md5");
    EXPECT_EQ(mhlTag(HashAlgorithm::sha256), "sha256");
}

// Records keep digests as bytes and show them as the hashers' text.
TEST(Digests, BytesKeepTheTextOfEveryAlgorithm) {
    for (const auto algorithm : allCases<HashAlgorithm>) {
        auto hasher = makeHasher(algorithm);
        hasher->update("frames", 6);
        const auto text = hasher->finalizeHex();
        EXPECT_EQ(Digest::fromHex(text).hex(), text);
        EXPECT_EQ(Digest::fromHex(text).size() * 2, text.size());
    }
    // Upper case is accepted on input, but the text always comes back in lower case.
    EXPECT_EQ(Digest::fromHex("EF46db37").hex(), "ef46db37");
    EXPECT_EQ(Digest::fromHex("").hex(), "");
    // The length is part of the value: one zero byte is not equal to two.
    EXPECT_NE(Digest::fromHex("00"), Digest::fromHex("0000"));
    // An odd number of digits, a letter outside hex, a space, and 33 bytes, one more than a
    // SHA-256 digest has.
    for (const std::string& malformed :
         {std::string("abc"), std::string("0g"), std::string("ef46 db37"), std::string(66, 'a')}) {
        EXPECT_THROW(Digest::fromHex(malformed), std::invalid_argument) << malformed;
    }
}
