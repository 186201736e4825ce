#pragma once

#include "DITKit/Support/EnumTexts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace DITKit {

/// What a signature in a card image says begins there; its text is also
/// its display name.
enum class FindingKind { movie, mxf, orphanProRes, wave };

template <>
struct EnumTexts<FindingKind> {
    static constexpr std::array<CaseText, 4> texts{"QuickTime/MP4", "MXF (Sony XAVC etc.)",
                                                   "headerless ProRes run", "RIFF/WAVE audio"};
};

/// A signature match inside one block: where the candidate container starts.
struct SignatureHit {
    std::int64_t offset;
    FindingKind kind;
    friend bool operator==(const SignatureHit&, const SignatureHit&) = default;
};

/// Every place in `block` where a QuickTime/MP4 file ("ftyp" with a
/// plausible box size before it), an MXF header partition pack, a RIFF/WAVE
/// header or a ProRes frame ("icpf" with a plausible frame size before it)
/// begins, sorted by offset. Matches may overlap.
std::vector<SignatureHit> signatureHits(std::string_view block);

/// How `signatureHits` finds the positions worth its full test: 64 or 32
/// positions at a time with AVX-512 or AVX2, or one at a time. It takes the
/// fastest the processor supports; the tests run each against the plain one.
enum class CandidateSearch { avx512, avx2, plain };

template <>
struct EnumTexts<CandidateSearch> {
    static constexpr std::array<CaseText, 3> texts{"AVX-512", "AVX2", "plain"};
};

/// The searches this processor can run, fastest first; the plain one is
/// always among them.
std::vector<CandidateSearch> supportedCandidateSearches();

/// Every position in `block` whose two bytes begin one of the signatures'
/// codes ("ft", "RI", "ic" or 06 0E), ascending, found by `search`, which
/// must be one of `supportedCandidateSearches`.
std::vector<std::size_t> signatureCandidates(std::string_view block, CandidateSearch search);

/// The first hit of a container (anything but a lone ProRes frame) at or
/// after `from`, or -1.
std::int64_t firstContainerHit(std::string_view block, std::int64_t from);

} // namespace DITKit
