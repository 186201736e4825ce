/*
 * Walks a WAVE file's chunks in file order, keeping the format facts it meets, and returns at the
 * data chunk. A fmt chunk placed after the data is therefore not seen.
 */
#include "DITKit/Recovery/WAVLayout.h"

#include "DITKit/Support/ByteView.h"
#include "DITKit/Sync/RIFFWalker.h"

namespace DITKit {

WAVLayout WAVLayout::read(const std::filesystem::path& file) {
    const auto walker = RIFFWalker::open(file);
    WAVLayout layout;
    layout.riffSize = walker.riffSize();
    std::int64_t offset = RIFFWalker::firstChunkOffset;
    while (const auto chunk = walker.chunkAt(offset)) {
        if (chunk->id == "fmt ") {
            const std::string body = walker.body(*chunk, 64);
            const ByteView bytes(body);
            // A fmt chunk too short for a field sets it to 0, which also replaces the 48000
            // default.
            layout.sampleRate = double(bytes.littleEndian<std::uint32_t>(4).value_or(0));
            layout.blockAlign = bytes.littleEndian<std::uint16_t>(12).value_or(0);
        } else if (chunk->id == "data") {
            layout.dataSize = chunk->size;
            // The size follows the 4-byte id: a data chunk at 36 has its size field at 40.
            layout.dataSizeOffset = chunk->offset + 4;
            layout.dataStart = chunk->bodyOffset();
            return layout;
        }
        offset = chunk->nextOffset();
    }
    throw BWFError::unreadable("no data chunk");
}

} // namespace DITKit
