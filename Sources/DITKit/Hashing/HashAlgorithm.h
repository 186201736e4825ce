#pragma once

#include "DITKit/Hashing/StreamingHasher.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace DITKit {

/// The user's choice of digest for an offload.
enum class HashAlgorithm { xxhash64, md5, sha256 };

inline constexpr std::array<HashAlgorithm, 3> allHashAlgorithms{
    HashAlgorithm::xxhash64, HashAlgorithm::md5, HashAlgorithm::sha256};

/// "xxhash64", "md5" or "sha256".
std::string_view rawValue(HashAlgorithm algorithm);

/// Exactly one of the three raw texts (letter case included), else absent.
std::optional<HashAlgorithm> hashAlgorithmFromRawValue(std::string_view text);

/// The hash-list element that holds a file's digest. MHL 1.1 reads its
/// "xxhash64" element as the byte-reversed text; the canonical text (most
/// significant digit first, as `xxhsum` prints it) belongs in "xxhash64be".
std::string_view mhlTag(HashAlgorithm algorithm);

/// A fresh hasher in its starting state (xxHash64 with seed 0).
std::unique_ptr<StreamingHasher> makeHasher(HashAlgorithm algorithm);

} // namespace DITKit
