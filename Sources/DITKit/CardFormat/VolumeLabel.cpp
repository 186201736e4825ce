#include "DITKit/CardFormat/VolumeLabel.h"

#include "DITKit/Support/Unicode.h"

namespace DITKit {
namespace {

using FileSystem = CardFormatter::FileSystem;

/// exFAT labels forbid what its file names forbid: control characters and
/// " * / : < > ? \ |.
bool allowedInExfat(std::string_view character) {
    if (!isValidUTF8(character)) {
        return false;
    }
    for (const char byte : character) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || std::string_view("\"*/:<>?\\|").find(byte) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

/// mkfs.fat takes printable ASCII without * ? . , ; : / \ | + = < > [ ] ";
/// other characters depend on a code page that cameras may not share.
bool allowedInFat(std::string_view character) {
    if (character.size() != 1) {
        return false;
    }
    const auto code = static_cast<unsigned char>(character.front());
    return code >= 0x20 && code < 0x7f &&
           std::string_view("*?.,;:/\\|+=<>[]\"").find(character.front()) == std::string_view::npos;
}

/// UTF-16 code units of valid UTF-8: one per code point, two above U+FFFF
/// (whose UTF-8 form begins with a byte from 0xF0).
std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if ((code & 0xc0) != 0x80) {
            units += code >= 0xf0 ? 2 : 1;
        }
    }
    return units;
}

} // namespace

std::string volumeLabel(std::string_view name, FileSystem fileSystem) {
    if (fileSystem != FileSystem::exFAT && fileSystem != FileSystem::fat32) {
        return std::string(name);
    }
    const auto allowed = fileSystem == FileSystem::exFAT ? allowedInExfat : allowedInFat;
    std::string label;
    for (const auto character : graphemes(name)) {
        const std::string kept = allowed(character) ? std::string(character) : "_";
        if (utf16Length(label) + utf16Length(kept) > volumeLabelLimit) {
            break;
        }
        label += kept;
    }
    return label;
}

std::string_view volumeLabelRules(FileSystem fileSystem) {
    switch (fileSystem) {
    case FileSystem::exFAT:
        return "an exFAT label holds at most 11 characters, none of \" * / : < > ? \\ |";
    case FileSystem::fat32:
        return "a FAT32 label holds at most 11 characters: ASCII letters, digits, spaces and "
               "! # $ % & ' ( ) - @ ^ _ ` { } ~";
    case FileSystem::apfs:
    case FileSystem::hfs:
        break;
    }
    return "";
}

} // namespace DITKit
