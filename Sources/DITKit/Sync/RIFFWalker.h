#pragma once

#include "DITKit/Support/FileReader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace DITKit {

/// The chunk list of a RIFF/WAVE file, as structure only: each chunk's
/// four-character identifier, its declared size and where it lies. What a
/// chunk means is its reader's (BWFReader, the WAV header repair). Sizes are
/// kept as declared; reading a body is held to the file's size and to the
/// reader's own limit, so a chunk that claims 4 GiB costs nothing.
class RIFFWalker {
public:
    struct Chunk {
        /// The identifier's four bytes as they stand ("fmt ", "data").
        std::string id;
        std::uint32_t size = 0;
        /// Where the chunk's 8-byte header begins.
        std::int64_t offset = 0;

        std::int64_t bodyOffset() const { return offset + 8; }
        /// Where the next chunk's header begins: after the body and the pad
        /// byte that follows a body of odd size.
        std::int64_t nextOffset() const { return bodyOffset() + size + (size % 2); }
    };

    /// Where the first chunk lies, after "RIFF", the RIFF size and "WAVE".
    static constexpr std::int64_t firstChunkOffset = 12;

    /// Opens the file and checks its 12-byte header. Throws BWFError::notRIFF
    /// for a file shorter than that or one that does not begin with "RIFF"
    /// and carry "WAVE" at byte 8 (RF64 and big-endian RIFX among them), and
    /// FileSystemError when it cannot be opened or read.
    static RIFFWalker open(const std::filesystem::path& path);

    /// The RIFF size field at byte 4.
    std::uint32_t riffSize() const noexcept { return riffSize_; }
    std::int64_t fileSize() const noexcept { return file_.size(); }

    /// The chunk whose header begins at `offset`; absent when fewer than 8
    /// bytes of it are in the file (the walk's end). Throws FileSystemError.
    std::optional<Chunk> chunkAt(std::int64_t offset) const;

    /// The first `limit` bytes of the chunk's body, or fewer when the body
    /// or the file ends first. Every reader names the most it needs, so a
    /// damaged size never decides what is read. Throws FileSystemError.
    std::string body(const Chunk& chunk, std::size_t limit) const;

    /// How many bytes of the chunk's body the file holds: its declared size,
    /// or less when the file ends first.
    std::int64_t bodyBytesInFile(const Chunk& chunk) const noexcept;

private:
    RIFFWalker(FileReader file, std::uint32_t riffSize)
        : file_(std::move(file)), riffSize_(riffSize) {}

    FileReader file_;
    std::uint32_t riffSize_;
};

} // namespace DITKit
