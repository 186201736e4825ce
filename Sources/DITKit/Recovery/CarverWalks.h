#pragma once

#include "DITKit/Recovery/CardCarver.h"

#include <cstdint>
#include <optional>

namespace DITKit {

class FileReader;

// The walkers that decide where a clip found by its signature ends. They
// read headers only, with pread, and never throw: a failed read ends the walk.
namespace CarverWalks {

/// Top-level boxes from `start` while their types are known movie boxes; a
/// media-data box whose size was never written (a take cut off by a power
/// loss) ends after its last ProRes frame and the sound that came with it.
std::optional<CardCarver::Finding> walkMovie(const FileReader& image, std::int64_t start,
                                             std::int64_t total);
/// The chunks of a RIFF/WAVE header (through its first MiB) and its sizes;
/// a size of 0 or 0xFFFFFFFF is unknown.
std::optional<CardCarver::Finding> walkWave(const FileReader& image, std::int64_t start,
                                            std::int64_t total);
/// A run of ProRes frames of one recording without a container, over the
/// gaps between them, up to the next clip's container.
std::optional<CardCarver::Finding> walkProResRun(const FileReader& image, std::int64_t start,
                                                 std::int64_t total);
/// Whether a finding's structure walks as the start of a clip: a movie's
/// boxes, an MXF header partition, RIFF/WAVE chunks up to a data chunk.
bool startsClip(const FileReader& image, const CardCarver::Finding& finding, std::int64_t total);
/// Where data without declared sizes most likely ends: the next blank run of
/// 4,096 bytes of 0x00 or 0xFF, else the next signature, else the end.
std::int64_t boundary(const FileReader& image, std::int64_t after, std::int64_t total);

} // namespace CarverWalks
} // namespace DITKit
