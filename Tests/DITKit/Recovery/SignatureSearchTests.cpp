/*
 * Checks the search for container signatures in two layers. signatureHits must report the right
 * kind and start offset for complete signatures and reject those whose size or type does not fit.
 * Below it, signatureCandidates looks for the two bytes that can begin a signature, and each
 * variant the processor supports must return the same positions. Both tests move their blocks byte
 * by byte or in small steps, because a vector search can go wrong where data crosses the end of a
 * vector.
 */
#include "BoxBytes.h"
#include "DITKit/Recovery/SignatureSearch.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
using namespace BoxBytes;

namespace {

std::vector<SignatureHit> hitsIn(const std::string& block) {
    return signatureHits(block);
}

std::string mxfKey(char kind) {
    // The key has 16 bytes with the partition kind at index 13. The lengths are given explicitly
    // because the last part ends in a zero byte, which a string built from the bare literal would
    // lose.
    return std::string("\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02\x01\x01", 13) + kind +
           std::string("\x01\x00", 2);
}

} // namespace

TEST(SignatureSearch, EachSignatureWithItsOwnTest) {
    const std::string pad(40, 'x');
    struct Case {
        const char* name;
        std::string block;
        std::vector<SignatureHit> hits;
    };
    // With 40 bytes of padding a hit is expected at 40. For ftyp and icpf that is the size field,
    // 4 bytes before the code. The size rows stand on both sides of each limit: 12 to 65536 for
    // ftyp, 20 to 64 MiB for icpf. In the sorted row RIFF fills 40 to 51, ftyp starts at 52 and
    // ends at 59, and 40 more bytes put icpf at 100.
    const std::vector<Case> cases{
        {"ftyp with size 12", pad + be32(12) + "ftyp", {{40, FindingKind::movie}}},
        {"ftyp with size 65536", pad + be32(65536) + "ftyp", {{40, FindingKind::movie}}},
        {"ftyp with size 11", pad + be32(11) + "ftyp", {}},
        {"ftyp with size 65537", pad + be32(65537) + "ftyp", {}},
        {"ftyp less than 4 bytes into the block", "abcftyp" + pad, {}},
        {"RIFF/WAVE", pad + "RIFF" + le32(100) + "WAVE", {{40, FindingKind::wave}}},
        {"RIFF without WAVE", pad + "RIFF" + le32(100) + "AVI ", {}},
        {"RIFF cut by the block's end", pad + "RIFF" + le32(100) + "WAV", {}},
        {"icpf with size 20", pad + be32(20) + "icpf", {{40, FindingKind::orphanProRes}}},
        {"icpf with size 19", pad + be32(19) + "icpf", {}},
        {"icpf with size 64 MiB", pad + be32(64 << 20) + "icpf", {{40, FindingKind::orphanProRes}}},
        {"icpf above 64 MiB", pad + be32((64 << 20) + 1) + "icpf", {}},
        {"MXF header partition", pad + mxfKey(2), {{40, FindingKind::mxf}}},
        {"MXF body partition", pad + mxfKey(3), {}},
        {"MXF footer partition", pad + mxfKey(4), {}},
        {"MXF key cut by the block's end", pad + mxfKey(2).substr(0, 15), {}},
        {"sorted by where each container starts",
         pad + "RIFF" + le32(4) + "WAVE" + be32(20) + "ftyp" + pad + be32(30) + "icpf",
         {{40, FindingKind::wave}, {52, FindingKind::movie}, {100, FindingKind::orphanProRes}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(hitsIn(each.block), each.hits);
        // The same signature at every alignment of the vector lanes.
        for (std::size_t shift = 1; shift < 40; shift += 7) {
            std::vector<SignatureHit> shifted = each.hits;
            for (auto& hit : shifted) {
                hit.offset += std::int64_t(shift);
            }
            // Filler in front also gives "abcftyp" four bytes before its code. They read as "yabc"
            // or similar, far above 65536, so that row still expects no hit.
            EXPECT_EQ(hitsIn(std::string(shift, 'y') + each.block), shifted) << shift;
        }
    }
}

// The carver takes the fastest search; each one this processor has must find
// exactly what the plain one does, wherever a pair falls against the lanes.
TEST(SignatureSearch, EverySupportedCandidateSearchFindsWhatThePlainOneFinds) {
    const auto searches = supportedCandidateSearches();
    ASSERT_EQ(searches.back(), CandidateSearch::plain);
    // positions are where a pair begins, whether or not a full signature follows: in "ftft" both 0
    // and 2 count.
    struct Case {
        const char* name;
        std::string block;
        std::vector<std::size_t> positions;
    };
    const std::vector<Case> cases{
        {"empty", "", {}},
        {"one byte that starts a pair", "f", {}},
        {"a pair that is the whole block", "ft", {0}},
        {"each of the four pairs", "ft.RI.ic.\x06\x0E", {0, 3, 6, 9}},
        {"bytes of the pairs in the wrong order", "tf.IR.ci.\x0E\x06.fT.ri.iC.\x06\x0F", {}},
        {"a pair cut by the block's end", std::string(70, '.') + "R", {}},
        {"pairs one after another", "ftftRIRIicic\x06\x0E\x06\x0E", {0, 2, 4, 6, 8, 10, 12, 14}},
        {"candidates inside each other's signatures", "RIFFicpfftypWAVE", {0, 4, 8}},
        {"a pair on each side of the first vector's end",
         std::string(30, '.') + "ftRI" + std::string(28, '.') + "icft" + std::string(30, '.'),
         {30, 32, 62, 64}},
        {"a pair across the first vector's end", std::string(63, '.') + "ic", {63}},
        {"pairs at both ends of a long block", "ft" + std::string(300, '.') + "\x06\x0E", {0, 302}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Filler before and after moves the pairs across every lane and the
        // block's end across every place where a vector stops.
        for (std::size_t before = 0; before <= 64; ++before) {
            // The lengths lie around 0, 32 and 64, where a vector loop hands over to the code for
            // the remaining bytes. A dot belongs to none of the pairs, so filler cannot complete a
            // lone "f" or "R".
            for (const std::size_t after : {0u, 1u, 2u, 31u, 32u, 33u, 63u, 64u, 65u}) {
                const auto block = std::string(before, '.') + each.block + std::string(after, '.');
                std::vector<std::size_t> expected;
                for (const auto position : each.positions) {
                    expected.push_back(position + before);
                }
                for (const auto search : searches) {
                    EXPECT_EQ(signatureCandidates(block, search), expected)
                        << displayText(search) << ", " << before << " before, " << after
                        << " after";
                }
            }
        }
    }

    // Every two-byte sequence at both alignments, and card-like noise with
    // signatures in it, at every start against the lanes.
    std::string everyPair;
    // Each sequence is written at an even offset and also arises at an odd one, across two
    // neighbours: after "tf" comes another pair starting with "t", which gives "ft". The four
    // wanted pairs thus occur twice, the 8 that the check below asks for.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            everyPair += {char(first), char(second)};
        }
    }
    std::string noise = TestSupport::patternBytes(256 * 1024, 7);
    // The step 4099 is 64 * 64 + 3, so every group of signatures sits 3 bytes further along a
    // 64-byte grid than the one before. The replacements are as long as what they replace, so the
    // noise keeps its size.
    for (std::size_t at = 1000; at + 1000 < noise.size(); at += 4099) {
        noise.replace(at, 16, mxfKey(2));
        noise.replace(at + 300, 8, be32(20) + "icpf");
        noise.replace(at + 501, 8, be32(24) + "ftyp");
        noise.replace(at + 702, 12, "RIFF" + le32(36) + "WAVE");
    }
    const std::pair<const char*, std::string> inputs[]{{"every pair", everyPair}, {"noise", noise}};
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        // Keeps the comparison from passing on empty results, since the plain search itself serves
        // as the expected value here.
        EXPECT_GE(signatureCandidates(bytes, CandidateSearch::plain).size(), 8u);
        for (std::size_t start = 0; start <= 64; ++start) {
            const auto block = std::string_view(bytes).substr(start);
            const auto plain = signatureCandidates(block, CandidateSearch::plain);
            for (const auto search : searches) {
                EXPECT_EQ(signatureCandidates(block, search), plain)
                    << displayText(search) << ", from byte " << start;
            }
        }
    }
}
