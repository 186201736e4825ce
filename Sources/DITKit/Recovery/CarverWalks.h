#pragma once

#include "DITKit/Recovery/CardCarver.h"

#include <cstdint>
#include <optional>

namespace DITKit {

class FileReader;

// The walkers that decide where a clip found by its signature ends. They
// read headers only, with pread, and never throw: a failed read ends the walk.
namespace CarverWalks {

/// Top-level boxes from `start` while their types are known movie boxes.
std::optional<CardCarver::Finding> walkMovie(const FileReader& image, std::int64_t start,
                                             std::int64_t total);
/// The chunks of a RIFF/WAVE header (through its first MiB) and its sizes.
std::optional<CardCarver::Finding> walkWave(const FileReader& image, std::int64_t start,
                                            std::int64_t total);
/// A run of ProRes frames without a container, resynchronising over gaps.
std::optional<CardCarver::Finding> walkProResRun(const FileReader& image, std::int64_t start,
                                                 std::int64_t total);
/// Where data without declared sizes most likely ends: the next blank run of
/// 4,096 bytes of 0x00 or 0xFF, else the next signature, else the end.
std::int64_t boundary(const FileReader& image, std::int64_t after, std::int64_t total);
/// The next container signature (movie, MXF or WAVE) at or after `from`, else `total`.
std::int64_t nextContainer(const FileReader& image, std::int64_t from, std::int64_t total);

} // namespace CarverWalks
} // namespace DITKit
