/*
 * Computes an MD5 or SHA-256 digest incrementally. The constructor allocates one OpenSSL context
 * and starts it for the chosen kind, update feeds that context, and finalizeHex reads a result
 * from it as hexadecimal text. An OpenSSL call that reports failure ends in a std::runtime_error
 * naming the step.
 */
#include "DITKit/Hashing/CryptoHasher.h"

#include "DITKit/Support/HexText.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace DITKit {
namespace {

[[noreturn]] void failed(const char* what) {
    throw std::runtime_error(std::string("OpenSSL digest failure: ") + what);
}

} // namespace

void CryptoHasher::ContextDeleter::operator()(evp_md_ctx_st* context) const noexcept {
    EVP_MD_CTX_free(context);
}

CryptoHasher::CryptoHasher(Kind kind) : kind_(kind), context_(EVP_MD_CTX_new()) {
    if (!context_) {
        failed("no context");
    }
    const EVP_MD* digest = kind == Kind::md5 ? EVP_md5() : EVP_sha256();
    if (EVP_DigestInit_ex(context_.get(), digest, nullptr) != 1) {
        // context_ is already constructed here, so its deleter frees the context when this throws.
        failed("init");
    }
}

void CryptoHasher::update(const void* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    if (EVP_DigestUpdate(context_.get(), data, size) != 1) {
        failed("update");
    }
}

std::string CryptoHasher::finalizeHex() const {
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> copy(EVP_MD_CTX_new());
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), context_.get()) != 1) {
        failed("copy");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(copy.get(), digest, &length) != 1) {
        failed("final");
    }
    // The digest is raw bytes that may include zeros, so the view takes OpenSSL's length: 16 for
    // MD5, 32 for SHA-256.
    return hexText(std::string_view(reinterpret_cast<const char*>(digest), length));
}

} // namespace DITKit
