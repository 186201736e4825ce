/*
 * Converts a digest between hexadecimal text and its bytes. Parsing throws on malformed text
 * before any digest is returned, so callers never receive a half-filled one.
 */
#include "DITKit/Hashing/Digest.h"

#include "DITKit/Support/HexText.h"

#include <optional>
#include <stdexcept>

namespace DITKit {
namespace {

// Gives 0 to 15, or nullopt, which keeps an invalid character distinct from the digit 0.
std::optional<std::uint8_t> digitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return static_cast<std::uint8_t>(digit - '0');
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<std::uint8_t>(digit - 'a' + 10);
    }
    if (digit >= 'A' && digit <= 'F') {
        return static_cast<std::uint8_t>(digit - 'A' + 10);
    }
    return std::nullopt;
}

} // namespace

Digest Digest::fromHex(std::string_view hex) {
    const auto malformed = [&] {
        return std::invalid_argument("not a digest: \"" + std::string(hex) + "\"");
    };
    // Must precede the loop: it keeps index + 1 inside the text and index / 2 inside bytes_. Empty
    // text passes and gives a digest of size 0.
    if (hex.size() % 2 != 0 || hex.size() / 2 > maximumSize) {
        throw malformed();
    }
    Digest digest;
    for (std::size_t index = 0; index < hex.size(); index += 2) {
        const auto high = digitValue(hex[index]);
        const auto low = digitValue(hex[index + 1]);
        if (!high || !low) {
            throw malformed();
        }
        // The first digit is the high half: "a7" gives 10 << 4 | 7 = 167.
        digest.bytes_[index / 2] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    digest.size_ = static_cast<std::uint8_t>(hex.size() / 2);
    return digest;
}

std::string Digest::hex() const {
    std::string text;
    text.reserve(std::size_t{size_} * 2);
    for (std::size_t index = 0; index < size_; ++index) {
        appendHex(text, bytes_[index]);
    }
    return text;
}

} // namespace DITKit
