/*
 * Runs a table of byte blocks through signatureHits and compares the returned offsets and kinds.
 * Each block puts a container signature behind 40 filler bytes, at or just past the limit of what
 * is accepted. A hit's offset is where the container starts, so for ftyp and icpf it is the
 * four-byte size field before the tag.
 */
#include "BoxBytes.h"
#include "DITKit/Recovery/SignatureSearch.h"

#include <gtest/gtest.h>

using namespace DITKit;
using namespace BoxBytes;

namespace {

std::vector<SignatureHit> hitsIn(const std::string& block) {
    return signatureHits(block);
}

// The lengths are explicit because the key ends in a zero byte, which would end a plain literal
// early; 13 + 1 + 2 gives 16 bytes.
std::string mxfKey(char kind) {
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
    // Accepted sizes are inclusive: 12 to 65536 for ftyp, 20 to 64 MiB for icpf. In the last case
    // RIFF fills 40 to 51, ftyp 52 to 59 and 40 filler bytes follow, so icpf starts at 100.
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
            EXPECT_EQ(hitsIn(std::string(shift, 'y') + each.block), shifted) << shift;
        }
    }
}
