#pragma once

#include "DITKit/Hashing/HashAlgorithm.h"

#include <filesystem>
#include <string>
#include <vector>

namespace DITKit {

/// The input of one offload: a plain value, validated by the engine when it runs.
struct OffloadRequest {
    /// The card folder (the scan root).
    std::filesystem::path source;
    /// The backup folders; their order is the order of copies, results and hash lists.
    std::vector<std::filesystem::path> destinations;
    HashAlgorithm algorithm = HashAlgorithm::xxhash64;
    /// The folder created in every destination ("A/B" nests), and the hash list's base name.
    std::string reelName;

    friend bool operator==(const OffloadRequest&, const OffloadRequest&) = default;
};

} // namespace DITKit
