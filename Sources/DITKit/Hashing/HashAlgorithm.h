#pragma once

#include "DITKit/Hashing/StreamingHasher.h"
#include "DITKit/Support/EnumTexts.h"

#include <memory>
#include <string_view>

namespace DITKit {

/// The user's choice of digest for an offload.
enum class HashAlgorithm { xxhash64, md5, sha256 };

template <>
struct EnumTexts<HashAlgorithm> {
    static constexpr std::array<CaseText, 3> texts{"xxhash64", "md5", "sha256"};
};

/// The hash-list element that holds a file's digest. MHL 1.1 reads its
/// "xxhash64" element as the byte-reversed text; the canonical text (most
/// significant digit first, as `xxhsum` prints it) belongs in "xxhash64be".
std::string_view mhlTag(HashAlgorithm algorithm);

/// A fresh hasher in its starting state (xxHash64 with seed 0).
std::unique_ptr<StreamingHasher> makeHasher(HashAlgorithm algorithm);

} // namespace DITKit
