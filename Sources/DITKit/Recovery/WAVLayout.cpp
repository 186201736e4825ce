/*
 * Walks a WAVE file's chunks in file order and gathers the facts that say where its sound lies and
 * how long it is. Format facts are picked up on the way, and the walk ends at the first data
 * chunk. There the declared size is weighed against the bytes that really follow, and chunks after
 * the sound decide which of the two is believed.
 */
#include "DITKit/Recovery/WAVLayout.h"

#include "DITKit/Support/ByteView.h"
#include "DITKit/Sync/RIFFWalker.h"

#include <algorithm>

namespace DITKit {

namespace {

/// A chunk id of four printable characters: sound samples rarely read so.
bool isPrintableId(const std::string& id) {
    return id.size() == 4 &&
           std::all_of(id.begin(), id.end(), [](char code) { return code >= 0x20 && code < 0x7F; });
}

/// Whether whole chunks lie from `offset` exactly to the end of the file
/// (the pad byte after the last one may be missing).
bool chunksRunToTheEnd(const RIFFWalker& walker, std::int64_t offset) {
    const std::int64_t end = walker.fileSize();
    bool any = false;
    while (offset < end) {
        const auto chunk = walker.chunkAt(offset);
        if (!chunk || !isPrintableId(chunk->id) || chunk->bodyOffset() + chunk->size > end) {
            return false;
        }
        any = true;
        offset = std::min(chunk->nextOffset(), end);
    }
    return any;
}

} // namespace

WAVLayout WAVLayout::read(const std::filesystem::path& file) {
    const auto walker = RIFFWalker::open(file);
    WAVLayout layout;
    layout.riffSize = walker.riffSize();
    std::int64_t offset = RIFFWalker::firstChunkOffset;
    while (const auto chunk = walker.chunkAt(offset)) {
        if (chunk->id == "fmt ") {
            const std::string body = walker.body(*chunk, 64);
            const ByteView bytes(body);
            // A field the body is too short to hold becomes 0, which replaces the 48000 default.
            layout.sampleRate = double(bytes.littleEndian<std::uint32_t>(4).value_or(0));
            layout.blockAlign = bytes.littleEndian<std::uint16_t>(12).value_or(0);
        } else if (chunk->id == "data") {
            layout.dataSize = chunk->size;
            layout.dataSizeOffset = chunk->offset + 4;
            layout.dataStart = chunk->bodyOffset();
            const std::int64_t toTheEnd =
                std::max<std::int64_t>(walker.fileSize() - layout.dataStart, 0);
            // With dataStart 44 in a 1044-byte file, toTheEnd is 1000. A declared size of 600
            // counts if a LIST chunk at 644 with a 392-byte body ends exactly at 1044; otherwise
            // audioBytes is 1000.
            layout.chunksFollowData = chunk->size > 0 && chunk->size < toTheEnd &&
                                      chunksRunToTheEnd(walker, chunk->nextOffset());
            layout.audioBytes = layout.chunksFollowData ? layout.dataSize : toTheEnd;
            return layout;
        }
        offset = chunk->nextOffset();
    }
    throw BWFError::unreadable("no data chunk");
}

} // namespace DITKit
