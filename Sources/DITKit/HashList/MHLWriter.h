#pragma once

#include "DITKit/OffloadRecords/OffloadResult.h"
#include "DITKit/Support/DateText.h"
#include "DITKit/Support/UserIdentity.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// Writes an offload's MHL hash list (XML, hashlist version "1.1").
///
/// Texts are escaped for XML by `xmlEscaped` ("&", "<", ">"; a carriage
/// return as "&#13;", which a parser would otherwise read as a line feed). A
/// name that XML 1.0 cannot carry at all (control characters other than tab,
/// line feed and carriage return, U+FFFE, U+FFFF, bytes that are not UTF-8)
/// is written in its percent form: each such byte as "%" and two upper-case
/// hex digits, and each "%" of that name as "%25". Names that need no
/// percent form are written as they are, so every other file verifies in
/// other tools. So a name in percent form can read like another card
/// file's own name ("a\x01.mov" and "a%01.mov" both as "a%01.mov"): such
/// entries are left out of the list, which could not tell them apart.
struct MHLWriter {
    std::string toolName;
    std::string toolVersion;

    /// Writes the list into `folder` under `fileName(reel name)`, replacing
    /// one of that name. The list is written under a passing name and then
    /// renamed, both flushed to the drive, so a run killed or a power cut
    /// mid-write never leaves a cut-off list that marks the reel as finished.
    /// Returns its path; throws FileSystemError when it cannot be written.
    std::filesystem::path write(const OffloadResult& result,
                                const std::filesystem::path& folder) const;

    /// The list's text: `creator` fills the creator block and `hashDate` is
    /// the hash date of every entry.
    std::string text(const OffloadResult& result, const UserIdentity& creator,
                     Timestamp hashDate) const;

    /// The reel name with every "/" replaced by "_", followed by ".mhl".
    static std::string fileName(std::string_view reelName);

    /// The names under which the list would write two or more of the
    /// result's files, each once, in the order of their first file; and how
    /// many files they are. None of those files is in the list.
    struct SharedNames {
        std::vector<std::string> names;
        std::size_t files = 0;
    };
    static SharedNames sharedNames(const OffloadResult& result);
};

} // namespace DITKit
