/*
 * Reads a RIFF file piecemeal, at offsets the caller supplies. Once open has checked the header,
 * each chunk that chunkAt returns gives the offset for the next call, and body reads no more than
 * the file and the limit allow.
 */
#include "DITKit/Sync/RIFFWalker.h"

#include "DITKit/Support/ByteView.h"
#include "DITKit/Sync/BWFError.h"

#include <algorithm>

namespace DITKit {

RIFFWalker RIFFWalker::open(const std::filesystem::path& path) {
    auto file = FileReader::open(path);
    const std::string header = file.read(0, firstChunkOffset);
    const ByteView bytes(header);
    if (!bytes.holdsAt(0, "RIFF") || !bytes.holdsAt(8, "WAVE")) {
        throw BWFError::notRIFF();
    }
    // "WAVE" at byte 8 proves that the four size bytes before it were read, so the optional holds
    // a value.
    return RIFFWalker(std::move(file), *bytes.littleEndian<std::uint32_t>(4));
}

std::optional<RIFFWalker::Chunk> RIFFWalker::chunkAt(std::int64_t offset) const {
    const std::string header = file_.read(offset, 8);
    const ByteView bytes(header);
    const auto size = bytes.littleEndian<std::uint32_t>(4);
    if (!size) {
        return std::nullopt;
    }
    return Chunk{header.substr(0, 4), *size, offset};
}

std::string RIFFWalker::body(const Chunk& chunk, std::size_t limit) const {
    const auto count = std::min(static_cast<std::uint64_t>(limit),
                                static_cast<std::uint64_t>(bodyBytesInFile(chunk)));
    return file_.read(chunk.bodyOffset(), static_cast<std::size_t>(count));
}

std::int64_t RIFFWalker::bodyBytesInFile(const Chunk& chunk) const noexcept {
    // Held at zero when the body would begin beyond the file's end, since body casts the count to
    // unsigned.
    const std::int64_t inFile = std::max<std::int64_t>(file_.size() - chunk.bodyOffset(), 0);
    return std::min<std::int64_t>(chunk.size, inFile);
}

} // namespace DITKit
