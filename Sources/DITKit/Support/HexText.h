#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Hexadecimal text: digests, UUIDs and the percent form of names.
namespace DITKit {

enum class LetterCase { lower, upper };

/// Appends the two hexadecimal digits of `byte`, the high one first.
void appendHex(std::string& text, std::uint8_t byte, LetterCase letters = LetterCase::lower);

/// Two hexadecimal digits per byte, in order.
std::string hexText(std::string_view bytes, LetterCase letters = LetterCase::lower);

/// The 16 lower-case digits of `value`, the most significant first (the
/// canonical text of a 64-bit digest).
std::string hexText(std::uint64_t value);

} // namespace DITKit
