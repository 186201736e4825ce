/*
 * Turns bytes into hexadecimal text by table lookup; both hexText forms build on appendHex.
 */
#include "DITKit/Support/HexText.h"

namespace DITKit {

void appendHex(std::string& text, std::uint8_t byte, LetterCase letters) {
    static constexpr char lower[] = "0123456789abcdef";
    static constexpr char upper[] = "0123456789ABCDEF";
    const char* digits = letters == LetterCase::upper ? upper : lower;
    // Each half indexes the table: 0xA7 gives 10 and 7, so "a7".
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
}

std::string hexText(std::string_view bytes, LetterCase letters) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        appendHex(text, static_cast<std::uint8_t>(byte), letters);
    }
    return text;
}

std::string hexText(std::uint64_t value) {
    std::string text;
    text.reserve(16);
    // Shifting makes the order independent of the machine's: 0x01FF gives six "00" pairs, then
    // "01" and "ff".
    for (int shift = 56; shift >= 0; shift -= 8) {
        appendHex(text, static_cast<std::uint8_t>(value >> shift));
    }
    return text;
}

} // namespace DITKit
