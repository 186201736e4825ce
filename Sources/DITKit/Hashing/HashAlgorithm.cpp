/*
 * Turns a HashAlgorithm into its hash-list element name and into a new hasher object; only
 * xxhash64 gets a name that differs from its raw text.
 */
#include "DITKit/Hashing/HashAlgorithm.h"

#include "DITKit/Hashing/CryptoHasher.h"
#include "DITKit/Hashing/XXH64Hasher.h"

namespace DITKit {

std::string_view mhlTag(HashAlgorithm algorithm) {
    return algorithm == HashAlgorithm::xxhash64 ? "xxhash64be" : rawValue(algorithm);
}

std::unique_ptr<StreamingHasher> makeHasher(HashAlgorithm algorithm) {
    switch (algorithm) {
    case HashAlgorithm::xxhash64:
        return std::make_unique<XXH64Hasher>(0);
    case HashAlgorithm::md5:
        return std::make_unique<CryptoHasher>(CryptoHasher::Kind::md5);
    case HashAlgorithm::sha256:
        return std::make_unique<CryptoHasher>(CryptoHasher::Kind::sha256);
    }
    // Reached only with a value outside the three enumerators, since each case returns.
    return nullptr;
}

} // namespace DITKit
