/*
 * Measures how far a clip reaches in a raw card image, starting at an offset where its signature
 * was found. walkMovie steps from box to box, walkWave from chunk to chunk and walkProResRun from
 * frame to frame, each trusting a stored size only after checks and returning one region or
 * nothing. Where a size is missing, nextContainer or boundary searches ahead in overlapping
 * windows for the point where other data begins. Every read goes through readQuietly, so a failed
 * read looks like missing bytes and ends the step at hand. Nothing is remembered between calls.
 */
#include "DITKit/Recovery/CarverWalks.h"

#include "DITKit/Support/ByteView.h"
#include "DITKit/Support/FileReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace DITKit::CarverWalks {

namespace {

constexpr std::int64_t window = 8 << 20;
// Windows overlap by 64 KiB, so a signature or a blank run across the end
// of one is seen whole in the next.
constexpr std::int64_t windowStep = window - (64 << 10);
constexpr std::int64_t largestFrame = 64 << 20;
// Must stay below the 64 KiB window overlap, or a run across a window's end could be missed.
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

/// The size of the ProRes frame at `position` when one begins there and fits the image.
std::optional<std::int64_t> validFrame(const FileReader& image, std::int64_t position,
                                       std::int64_t total) {
    const std::string bytes = readQuietly(image, position, 8);
    const ByteView header(bytes);
    if (header.size() != 8 || !header.holdsAt(4, "icpf")) {
        return std::nullopt;
    }
    // The eight bytes checked above guarantee that this read has a value.
    const std::int64_t size = *header.bigEndian<std::uint32_t>(0);
    // The size counts from the frame's own first byte. The lower and upper limits reject chance
    // matches of the tag in unrelated data.
    if (size < 20 || size > largestFrame || size > total - position) {
        return std::nullopt;
    }
    return size;
}

/// The start of the first run of `blankRun` equal bytes, all 0x00 or all 0xFF.
std::optional<std::size_t> firstBlankRun(std::string_view bytes) {
    std::size_t run = 0;
    std::uint8_t runByte = 0;
    for (std::size_t position = 0; position < bytes.size(); ++position) {
        const auto byte = std::uint8_t(bytes[position]);
        if (byte != 0x00 && byte != 0xFF) {
            run = 0;
            continue;
        }
        // A change from 0x00 to 0xFF, or back, starts a new run at 1 rather than extending the old
        // one.
        run = run > 0 && byte == runByte ? run + 1 : 1;
        runByte = byte;
        if (run == blankRun) {
            // Here position is the last byte of the run: a run from 100 to 4195 gives 4196 - 4096
            // = 100.
            return position + 1 - blankRun;
        }
    }
    return std::nullopt;
}

/// The next frame within 8 MiB of `position`, unless another clip's
/// container begins before it. Small windows first: the gaps between frames
/// are mostly short runs of sound.
std::optional<std::int64_t> resynchronise(const FileReader& image, std::int64_t position,
                                          std::int64_t total) {
    for (const std::int64_t size : {std::int64_t{64} << 10, std::int64_t{1} << 20, window}) {
        const std::string ahead = readQuietly(image, position, size);
        const char* begin = ahead.data();
        // The tag sits four bytes into a frame, after its size, so the search starts at 4 to leave
        // room for that field.
        for (std::int64_t from = 4; from + 4 <= std::int64_t(ahead.size());) {
            const auto* hit = static_cast<const char*>(
                ::memmem(begin + from, ahead.size() - std::size_t(from), "icpf", 4));
            if (hit == nullptr) {
                break;
            }
            const std::int64_t frame = hit - begin - 4;
            if (validFrame(image, position + frame, total)) {
                // A container before the frame is the next clip: the run ends there.
                const auto before = std::string_view(ahead).substr(0, std::size_t(frame) + 16);
                // The searched text reaches 16 bytes past the frame's start, so a container that
                // begins just before the frame still shows its whole signature. A hit at the frame
                // or later does not count.
                const std::int64_t container = firstContainerHit(before, 0);
                if (container >= 0 && container < frame) {
                    return std::nullopt;
                }
                return position + frame;
            }
            from = hit - begin + 1;
        }
        if (std::int64_t(ahead.size()) < size) {
            break; // the image ends inside this window
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<CardCarver::Finding> walkMovie(const FileReader& image, std::int64_t start,
                                             std::int64_t total) {
    if (start > total - 8) {
        return std::nullopt;
    }
    std::int64_t position = start;
    // The two flags are independent, so the index may come before or after the media data.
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
        if (sizeField == 0) {
            // "To the end of the file" means nothing on a card: the box ends
            // where the next container begins.
            size = std::uint64_t(nextContainer(image, position + 8, total) - position);
        } else if (sizeField == 1) {
            // With a size field of 1 the real size follows the type as 64 bits, which is why 16
            // bytes are read per box. If they are cut off, the walk stops without counting this
            // box.
            const auto large = header.bigEndian<std::uint64_t>(8);
            if (!large) {
                break;
            }
            size = *large;
        }
        // A box cannot be smaller than its header, and a 64-bit size of 0 would keep position in
        // place forever.
        if (size < 8) {
            break;
        }
        sawMoov = sawMoov || header.holdsAt(4, "moov");
        sawMdat = sawMdat || header.holdsAt(4, "mdat");
        // Compared as unsigned before the cast below, so a huge 64-bit size cannot turn negative
        // and move the walk backwards. A box that claims more than is left makes the clip run to
        // the image's end, marked incomplete.
        if (size > std::uint64_t(total - position)) {
            return finding(FindingKind::movie, start, total - start, false);
        }
        position += std::int64_t(size);
        // With both parts seen, the clip ends unless another known box other than ftyp follows. An
        // ftyp of 24 bytes, mdat of 1000 and moov of 500 before a foreign ftyp give a complete
        // clip of 1524 bytes.
        if (sawMoov && sawMdat) {
            const std::string nextBytes = readQuietly(image, position, 8);
            const ByteView next(nextBytes);
            if (next.size() < 8 || !isKnownMovieBox(next) || next.holdsAt(4, "ftyp")) {
                return finding(FindingKind::movie, start, position - start, true);
            }
        }
    }
    // Boxes such as free or wide alone are no clip. Just one of moov and mdat gives an incomplete
    // one.
    if (position == start || (!sawMoov && !sawMdat)) {
        return std::nullopt;
    }
    return finding(FindingKind::movie, start, position - start, sawMoov && sawMdat);
}

std::optional<CardCarver::Finding> walkWave(const FileReader& image, std::int64_t start,
                                            std::int64_t total) {
    const std::string header = readQuietly(image, start, 12);
    if (header.size() < 12) {
        return std::nullopt;
    }
    const std::int64_t riffSize = *ByteView(header).littleEndian<std::uint32_t>(4);
    // Chunk headers are followed only within the first 1 MiB after the start.
    const std::int64_t limit = std::min(total, start + (1 << 20));
    std::int64_t position = start + 12;
    std::optional<std::int64_t> dataEnd;
    std::optional<std::int64_t> emptyDataStart;
    while (position <= limit - 8) {
        const std::string bytes = readQuietly(image, position, 8);
        const ByteView chunk(bytes);
        // A chunk code with a high bit or a line-break type control byte is taken as stray data,
        // and the walk over the chunks stops.
        if (chunk.size() < 8 || std::any_of(bytes.begin(), bytes.begin() + 4, [](char code) {
                const auto byte = std::uint8_t(code);
                return byte >= 0x80 || (byte >= 0x0A && byte <= 0x0D);
            })) {
            break;
        }
        const std::int64_t size = *chunk.littleEndian<std::uint32_t>(4);
        if (chunk.holdsAt(0, "data")) {
            if (size == 0) {
                emptyDataStart = position + 8;
            } else {
                dataEnd = position + 8 + size;
            }
            break;
        }
        if (size >= (1 << 24)) {
            break;
        }
        // Chunks are padded to an even length: a size of 15 moves on by 8 + 15 + 1 = 24 bytes.
        position += 8 + size + (size % 2);
    }
    std::int64_t end = 0;
    if (emptyDataStart) {
        // A recorder that lost power leaves data size 0: the sound runs on
        // past the header to wherever the recording stopped.
        end = boundary(image, *emptyDataStart, total);
    } else if (!dataEnd && riffSize == 0) {
        // Neither a data chunk nor a RIFF size is known here. The search begins no earlier than
        // byte 44, the length of the plain WAV header, so that header is not searched.
        end = boundary(image, std::max(start + 44, position + 8), total);
    }
    if (dataEnd) {
        end = std::max(end, *dataEnd);
    }
    // The RIFF size leaves out its first 8 bytes. With 1000 bytes of sound after a 44-byte header
    // it is 1036, and 8 + 1036 matches the end of the data chunk. When the two disagree the larger
    // end wins, cut to the image below.
    if (riffSize > 0) {
        end = std::max(end, start + 8 + riffSize);
    }
    return finding(FindingKind::wave, start, std::min(end, total) - start, dataEnd.has_value());
}

std::optional<CardCarver::Finding> walkProResRun(const FileReader& image, std::int64_t start,
                                                 std::int64_t total) {
    if (start > total - 8) {
        return std::nullopt;
    }
    std::int64_t position = start;
    std::int64_t frames = 0;
    // Remembers where the latest frame began, since the region will end there.
    std::int64_t lastFrame = start;
    while (position <= total - 8) {
        if (const auto size = validFrame(image, position, total)) {
            ++frames;
            lastFrame = position;
            position += *size;
            continue;
        }
        // Bytes between frames, such as sound, are stepped over but stay in the region, which is
        // one unbroken span of the image.
        const auto next = resynchronise(image, position, total);
        if (!next) {
            break;
        }
        position = *next;
    }
    // Three frames are needed, so at least two remain once the last is dropped. Three adjoining
    // frames of 1000 bytes give a length of 2000.
    if (frames < 3) {
        return std::nullopt;
    }
    // The last frame is left out: its end is the least certain.
    return finding(FindingKind::orphanProRes, start, lastFrame - start, false);
}

std::int64_t boundary(const FileReader& image, std::int64_t after, std::int64_t total) {
    for (std::int64_t position = after; position < total; position += windowStep) {
        const std::string bytes = readQuietly(image, position, window);
        if (bytes.empty()) {
            return total;
        }
        if (const auto blank = firstBlankRun(bytes)) {
            return position + std::int64_t(*blank);
        }
        for (const auto& hit : signatureHits(bytes)) {
            // A hit at offset 0 of the first window would leave an empty region. In a later window
            // that spot lay 64 KiB before the previous window's end, so it has been searched
            // already.
            if (hit.offset >= 1) {
                return position + hit.offset;
            }
        }
    }
    return total;
}

// Unlike boundary, this accepts a hit at offset 0 and does not stop at blank runs. walkMovie
// starts it 8 bytes into the open-ended box, so that box's own header is not found again. With no
// hit, the box reaches the image's end.
std::int64_t nextContainer(const FileReader& image, std::int64_t from, std::int64_t total) {
    for (std::int64_t position = from; position < total; position += windowStep) {
        const std::string bytes = readQuietly(image, position, window);
        if (bytes.empty()) {
            break;
        }
        const std::int64_t hit = firstContainerHit(bytes, 0);
        if (hit >= 0) {
            return position + hit;
        }
    }
    return total;
}

} // namespace DITKit::CarverWalks
