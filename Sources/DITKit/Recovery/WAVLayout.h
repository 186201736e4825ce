#pragma once

#include "DITKit/Sync/BWFError.h"

#include <cstdint>
#include <filesystem>

namespace DITKit {

/// The header facts of a RIFF/WAVE file that say where its sound lies.
struct WAVLayout {
    /// The RIFF chunk size (unsigned 32-bit at byte 4).
    std::int64_t riffSize = 0;
    /// The size the data chunk's header declares.
    std::int64_t dataSize = 0;
    /// File offset of the data chunk's 4-byte size field.
    std::int64_t dataSizeOffset = 0;
    /// File offset of the first sound byte.
    std::int64_t dataStart = 0;
    /// 48000 when no fmt chunk precedes the data chunk.
    double sampleRate = 48000;
    /// Bytes per sample frame; 0 when no fmt chunk gives one.
    unsigned blockAlign = 0;
    /// Whole chunks (LIST, iXML, ...) follow the data chunk's declared end
    /// up to the end of the file, so the declared data size is the sound.
    bool chunksFollowData = false;
    /// The sound the file holds: the declared data size when chunks follow
    /// it, else every byte from dataStart to the end of the file (a recorder
    /// that stopped before it wrote its sizes leaves them stale).
    std::int64_t audioBytes = 0;

    /// Walks the chunks up to the data chunk, and those after it. Throws BWFError::notRIFF for a
    /// file that is not RIFF/WAVE, BWFError::unreadable "no data chunk" for
    /// one without a data chunk, and FileSystemError when it cannot be read.
    static WAVLayout read(const std::filesystem::path& file);
};

} // namespace DITKit
