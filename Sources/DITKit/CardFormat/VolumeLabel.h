#pragma once

#include "DITKit/CardFormat/CardFormatter.h"

#include <cstddef>
#include <string>
#include <string_view>

// The volume labels that exFAT and FAT32 can hold.
namespace DITKit {

/// Both file systems keep 11 characters: exFAT 11 UTF-16 code units, FAT32
/// 11 bytes of its (here: ASCII) code page.
inline constexpr std::size_t volumeLabelLimit = 11;

/// `name` made into a label of the file system: every character that its
/// labels do not allow becomes "_", and whole characters (never half of one)
/// are kept while they fit the limit. APFS and JHFS+ take `name` unchanged.
std::string volumeLabel(std::string_view name, CardFormatter::FileSystem fileSystem);

/// What a label may hold, for the note that tells why a name was changed.
std::string_view volumeLabelRules(CardFormatter::FileSystem fileSystem);

} // namespace DITKit
