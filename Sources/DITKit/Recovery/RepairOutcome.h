#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace DITKit {

/// The result of one repair or carve, as the user sees it.
struct RepairOutcome {
    /// The damaged clip, or the card image for a carve.
    std::filesystem::path source;
    /// The file written; absent on failure.
    std::optional<std::filesystem::path> output;
    bool succeeded = false;
    /// A short label, shown between brackets ("moov rebuild", "remux", ...).
    std::string method;
    /// One sentence for the user.
    std::string detail;

    friend bool operator==(const RepairOutcome&, const RepairOutcome&) = default;
};

} // namespace DITKit
