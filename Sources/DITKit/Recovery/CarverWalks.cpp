#include "DITKit/Recovery/CarverWalks.h"

#include "DITKit/Recovery/MdatBytes.h"
#include "DITKit/Recovery/MoovRebuilder.h"
#include "DITKit/Support/ByteView.h"
#include "DITKit/Support/FileReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace DITKit::CarverWalks {

namespace {

// Small enough to be searched while it is in the processor's cache.
constexpr std::int64_t window = 1 << 20;
// Windows overlap by 64 KiB, so a signature or a blank run across the end
// of one is seen whole in the next.
constexpr std::int64_t windowStep = window - (64 << 10);
constexpr std::size_t blankRun = 4096;

/// Up to `count` bytes at `offset`; nothing when the read fails.
std::string readQuietly(const FileReader& image, std::int64_t offset, std::int64_t count) {
    // Callers check the length they get back, so an empty string serves them as both a read error
    // and the end of the image.
    try {
        return image.read(offset, std::size_t(count));
    } catch (const std::runtime_error&) {
        return {};
    }
}

bool isKnownMovieBox(const ByteView& header) {
    static constexpr std::array<std::string_view, 11> known{
        "ftyp", "moov", "mdat", "free", "skip", "wide", "uuid", "meta", "moof", "mfra", "pnot"};
    return std::any_of(known.begin(), known.end(),
                       [&](std::string_view type) { return header.holdsAt(4, type); });
}

CardCarver::Finding finding(FindingKind kind, std::int64_t offset, std::int64_t length,
                            bool complete) {
    return CardCarver::Finding{kind, offset, length, complete};
}

/// The start of the first run of `blankRun` equal bytes, all 0x00 or all
/// 0xFF. Every such run covers a multiple of half its length, so only those
/// bytes are looked at first, and a run is measured from the one that is blank.
std::optional<std::size_t> firstBlankRun(std::string_view bytes) {
    constexpr std::size_t stride = blankRun / 2;
    for (std::size_t probe = stride - 1; probe < bytes.size(); probe += stride) {
        const char blank = bytes[probe];
        if (blank != '\x00' && blank != '\xFF') {
            continue;
        }
        std::size_t start = probe;
        while (start > 0 && bytes[start - 1] == blank) {
            --start;
        }
        std::size_t end = probe + 1;
        while (end < bytes.size() && end - start < blankRun && bytes[end] == blank) {
            ++end;
        }
        if (end - start == blankRun) {
            return start;
        }
    }
    return std::nullopt;
}

/// The ProRes frames (and the sound between them) from `start`, as the
/// index rebuild would find them; none when the image cannot be read.
std::optional<MoovRebuilder::MdatIndex> framesFrom(const FileReader& image, std::int64_t start,
                                                   std::int64_t total,
                                                   std::int64_t bytesPerAudioFrame) {
    try {
        return MoovRebuilder::indexMdat(MdatBytes(image, start, total - start), bytesPerAudioFrame,
                                        0);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

/// Where a media-data payload that declares no size ends: after its last
/// frame and the sound interleaved with the frames (every byte between
/// frames counts as sound here), or, for media that is not ProRes, at the
/// next blank run or signature.
std::int64_t openPayloadEnd(const FileReader& image, std::int64_t payload, std::int64_t total) {
    const auto frames = framesFrom(image, payload, total, 1);
    if (frames && !frames->videoSamples.empty()) {
        return payload + frames->referencedEnd;
    }
    return boundary(image, payload, total);
}

/// The data chunk's header found by walking a RIFF/WAVE header's chunks
/// through its first MiB: where it is and the size it declares.
struct WaveChunks {
    std::int64_t riffSize = 0;
    std::optional<std::int64_t> dataHeader;
    std::int64_t dataSize = 0;
    /// The last chunk header examined.
    std::int64_t lastPosition = 0;
};

std::optional<WaveChunks> waveChunks(const FileReader& image, std::int64_t start,
                                     std::int64_t total) {
    const std::string header = readQuietly(image, start, 12);
    if (header.size() < 12) {
        return std::nullopt;
    }
    WaveChunks chunks;
    chunks.riffSize = *ByteView(header).littleEndian<std::uint32_t>(4);
    const std::int64_t limit = std::min(total, start + (1 << 20));
    std::int64_t position = start + 12;
    while (position <= limit - 8) {
        const std::string bytes = readQuietly(image, position, 8);
        const ByteView chunk(bytes);
        if (chunk.size() < 8 || std::any_of(bytes.begin(), bytes.begin() + 4, [](char code) {
                const auto byte = std::uint8_t(code);
                return byte >= 0x80 || (byte >= 0x0A && byte <= 0x0D);
            })) {
            break;
        }
        const std::int64_t size = *chunk.littleEndian<std::uint32_t>(4);
        if (chunk.holdsAt(0, "data")) {
            chunks.dataHeader = position;
            chunks.dataSize = size;
            break;
        }
        if (size >= (1 << 24)) {
            break;
        }
        position += 8 + size + (size % 2);
    }
    chunks.lastPosition = position;
    return chunks;
}

/// A recorder that lost power leaves its sizes unwritten: 0, or the
/// placeholder 0xFFFFFFFF.
bool isUnknownSize(std::int64_t size) {
    return size == 0 || size == 0xFFFFFFFF;
}

} // namespace

std::optional<CardCarver::Finding> walkMovie(const FileReader& image, std::int64_t start,
                                             std::int64_t total) {
    if (start > total - 8) {
        return std::nullopt;
    }
    std::int64_t position = start;
    bool sawMoov = false;
    bool sawMdat = false;
    while (position <= total - 8) {
        const std::string bytes = readQuietly(image, position, 16);
        const ByteView header(bytes);
        if (header.size() < 8 || !isKnownMovieBox(header) ||
            (position != start && header.holdsAt(4, "ftyp"))) {
            break; // another clip's ftyp begins the next clip
        }
        const std::uint32_t sizeField = *header.bigEndian<std::uint32_t>(0);
        std::uint64_t size = sizeField;
        std::int64_t headerSize = 8;
        if (sizeField == 1) {
            const auto large = header.bigEndian<std::uint64_t>(8);
            if (!large) {
                break;
            }
            size = *large;
            headerSize = 16;
        }
        if (size == 0) {
            // "To the end of the file" means nothing on a card: the box ends
            // where the camera stopped writing.
            size = std::uint64_t(openPayloadEnd(image, position + headerSize, total) - position);
        }
        if (size < 8) {
            break;
        }
        sawMoov = sawMoov || header.holdsAt(4, "moov");
        sawMdat = sawMdat || header.holdsAt(4, "mdat");
        if (size > std::uint64_t(total - position)) {
            return finding(FindingKind::movie, start, total - start, false);
        }
        position += std::int64_t(size);
        if (sawMoov && sawMdat) {
            const std::string nextBytes = readQuietly(image, position, 8);
            const ByteView next(nextBytes);
            if (next.size() < 8 || !isKnownMovieBox(next) || next.holdsAt(4, "ftyp")) {
                return finding(FindingKind::movie, start, position - start, true);
            }
        }
    }
    if (position == start || (!sawMoov && !sawMdat)) {
        return std::nullopt;
    }
    return finding(FindingKind::movie, start, position - start, sawMoov && sawMdat);
}

std::optional<CardCarver::Finding> walkWave(const FileReader& image, std::int64_t start,
                                            std::int64_t total) {
    const auto chunks = waveChunks(image, start, total);
    if (!chunks) {
        return std::nullopt;
    }
    const bool sizedData = chunks->dataHeader && !isUnknownSize(chunks->dataSize);
    const bool sizedRiff = !isUnknownSize(chunks->riffSize);
    std::int64_t end = 0;
    if (chunks->dataHeader && !sizedData) {
        // The sound runs on past the header to wherever the recording stopped.
        end = boundary(image, *chunks->dataHeader + 8, total);
    } else if (!sizedData && !sizedRiff) {
        end = boundary(image, std::max(start + 44, chunks->lastPosition + 8), total);
    }
    if (sizedData) {
        end = std::max(end, *chunks->dataHeader + 8 + chunks->dataSize);
    }
    if (sizedRiff) {
        end = std::max(end, start + 8 + chunks->riffSize);
    }
    // Sizes that run past the image's end say the card cut the sound off.
    return finding(FindingKind::wave, start, std::min(end, total) - start,
                   sizedData && end <= total);
}

std::optional<CardCarver::Finding> walkProResRun(const FileReader& image, std::int64_t start,
                                                 std::int64_t total) {
    if (start > total - 8) {
        return std::nullopt;
    }
    const auto frames = framesFrom(image, start, total, 0);
    if (!frames || frames->videoSamples.size() < 3) {
        return std::nullopt;
    }
    // The last frame is left out: its end is the least certain.
    return finding(FindingKind::orphanProRes, start, frames->videoSamples.back().offset, false);
}

bool startsClip(const FileReader& image, const CardCarver::Finding& found, std::int64_t total) {
    if (found.kind != FindingKind::wave) {
        return found.kind != FindingKind::orphanProRes;
    }
    const auto chunks = waveChunks(image, found.offset, total);
    return chunks && chunks->dataHeader;
}

std::int64_t boundary(const FileReader& image, std::int64_t after, std::int64_t total) {
    std::string buffer(std::size_t(window), '\0');
    for (std::int64_t position = after; position < total; position += windowStep) {
        std::size_t got = 0;
        try {
            got = image.read(position, buffer.data(), buffer.size());
        } catch (const std::runtime_error&) {
            return total;
        }
        if (got == 0) {
            return total;
        }
        const std::string_view bytes(buffer.data(), got);
        if (const auto blank = firstBlankRun(bytes)) {
            return position + std::int64_t(*blank);
        }
        for (const auto& hit : signatureHits(bytes)) {
            if (hit.offset >= 1) {
                return position + hit.offset;
            }
        }
    }
    return total;
}

} // namespace DITKit::CarverWalks
