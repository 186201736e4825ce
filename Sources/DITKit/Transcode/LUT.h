#pragma once

#include <filesystem>
#include <string>

namespace DITKit {

/// A 3D lookup-table file applied to the picture. Making one checks nothing;
/// the transcoder validates it before each clip.
struct LUT {
    std::filesystem::path url;

    explicit LUT(std::filesystem::path path) : url(std::move(path)) {}

    /// The file name without its last extension (FilmLook.cube gives FilmLook).
    std::string name() const;

    /// Throws TranscodeError::lutNotFound when nothing exists at `url` (a
    /// folder counts), else TranscodeError::unsupportedLUT unless the last
    /// extension is "cube" or "3dl" in any letter case.
    void validate() const;

    friend bool operator==(const LUT&, const LUT&) = default;
};

} // namespace DITKit
