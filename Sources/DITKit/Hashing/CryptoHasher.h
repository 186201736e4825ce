#pragma once

#include "DITKit/Hashing/StreamingHasher.h"

#include <memory>

struct evp_md_ctx_st;

namespace DITKit {

/// MD5 or SHA-256 through OpenSSL's digest interface. The caller's bytes go
/// to the library without a copy.
class CryptoHasher final : public StreamingHasher {
public:
    enum class Kind { md5, sha256 };

    explicit CryptoHasher(Kind kind);

    void update(const void* data, std::size_t size) override;
    /// Finishes a copy of the running context, so the state stays usable.
    std::string finalizeHex() const override;

    Kind kind() const noexcept { return kind_; }

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };
    Kind kind_;
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

} // namespace DITKit
