#include "DITKit/Recovery/MoovRebuilder.h"
#include "DITKit/Recovery/SignatureSearch.h"
#include "DITKit/Support/ByteView.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace DITKit {

namespace {

// A ProRes frame begins with its whole size (32-bit, big-endian) and "icpf".
constexpr std::uint32_t smallestFrame = 20;
// After "icpf", the frame header's fixed part: its size, version, encoder,
// picture size, chroma format and interlacing. Every frame of one
// recording carries the same bytes there.
constexpr std::size_t headerBytes = 8 + 14;
// Gaps are searched for the next frame header in windows that start small,
// since most gaps are a frame's worth of sound, and grow to this size.
constexpr std::size_t firstWindow = 64 << 10;
constexpr std::size_t searchWindow = 1 << 20;
// More bytes than this between two frames is not the sound of one
// recording (a second of 16 channels of 24-bit sound is 2.3 MB).
constexpr std::int64_t longestGap = 8 << 20;

class FrameFinder {
public:
    explicit FrameFinder(const MdatBytes& payload)
        : payload_(payload), n_(payload.size()),
          window_(std::size_t(std::min<std::int64_t>(n_, searchWindow)), '\0') {}

    struct Header {
        std::uint32_t size;
        bool isFrameCode;
        /// The fixed part of the frame header, as far as it lies in the data.
        std::string fixed;
    };

    /// The size field and whether "icpf" follows it, when 8 bytes fit at p.
    std::optional<Header> header(std::int64_t p) const {
        if (p < 0 || p > n_ - 8) {
            return std::nullopt;
        }
        char bytes[headerBytes];
        const std::size_t got = payload_.read(p, bytes, sizeof bytes);
        if (got < 8) {
            return std::nullopt;
        }
        const ByteView view(std::string_view(bytes, got));
        const std::uint32_t size = *view.bigEndian<std::uint32_t>(0);
        // Only the frame's own bytes are its header: a tiny frame ends first.
        const std::size_t fixed = std::min<std::size_t>(got, std::max<std::uint32_t>(size, 8));
        return Header{size, view.holdsAt(4, "icpf"), std::string(bytes + 8, fixed - 8)};
    }

    /// The header of a whole frame that starts at p.
    std::optional<Header> wholeFrame(std::int64_t p) const {
        auto found = header(p);
        if (!found || !found->isFrameCode || found->size < smallestFrame ||
            std::int64_t{found->size} > n_ - p) {
            return std::nullopt;
        }
        return found;
    }

    /// A frame header at p whose frame runs past the end of the data.
    bool startsCutFrame(std::int64_t p) const {
        const auto found = header(p);
        return found && found->isFrameCode && found->size >= smallestFrame &&
               std::int64_t{found->size} > n_ - p;
    }

    enum class Stop {
        /// A frame follows the gap.
        frame,
        /// A frame cut off by the end of the data follows the gap.
        cutFrame,
        /// Nothing of this recording follows: the data ends, another clip's
        /// container begins, or no frame comes within the longest gap.
        none
    };

    struct Next {
        std::int64_t offset;
        Stop stop;
    };

    /// Where the gap that begins at `pos` ends, and what follows it.
    Next nextFrame(std::int64_t pos) const {
        if (pos > n_ - 8) {
            return {n_, Stop::none};
        }
        const std::int64_t limit = std::min(n_, pos + longestGap + 8);
        std::int64_t from = pos;
        std::size_t size = firstWindow;
        while (from <= limit - 4) {
            const auto want = std::size_t(std::min<std::int64_t>(std::int64_t(size), limit - from));
            size = std::min(size * 4, searchWindow);
            const std::size_t got = payload_.read(from, window_.data(), want);
            const std::string_view window(window_.data(), got);
            // Another clip's container in the gap is where this one ended.
            const std::int64_t container = firstContainerHit(window, 0);
            const std::int64_t searchEnd = container >= 0 ? container + 4 : std::int64_t(got);
            const char* begin = window_.data();
            for (std::int64_t at = from == pos ? 4 : 0; at + 4 <= searchEnd;) {
                const auto* hit = static_cast<const char*>(
                    ::memmem(begin + at, std::size_t(searchEnd - at), "icpf", 4));
                if (hit == nullptr) {
                    break;
                }
                const std::int64_t candidate = from + (hit - begin) - 4;
                if (candidate >= pos && (container < 0 || candidate < from + container)) {
                    if (wholeFrame(candidate)) {
                        return {candidate, Stop::frame};
                    }
                    if (startsCutFrame(candidate)) {
                        return {candidate, Stop::cutFrame};
                    }
                }
                at = hit - begin + 1;
            }
            if (container >= 0) {
                return {from + container, Stop::none};
            }
            if (got < 4 || from + std::int64_t(got) >= limit) {
                break;
            }
            from += std::int64_t(got) - 16; // a code cut by the window's end is seen again whole
        }
        return {limit, Stop::none};
    }

private:
    const MdatBytes& payload_;
    std::int64_t n_;
    mutable std::string window_;
};

} // namespace

MoovRebuilder::MdatIndex MoovRebuilder::indexMdat(const MdatBytes& payload,
                                                  std::int64_t bytesPerAudioFrame,
                                                  std::int64_t leadingOtherBytes) {
    const FrameFinder finder(payload);
    const std::int64_t n = payload.size();
    MdatIndex index;
    std::optional<std::string> recording;
    // Frames of one recording agree in their header's fixed part, as far as
    // both frames hold it.
    const auto sameRecording = [&](const std::string& fixed) {
        const std::size_t common = std::min(fixed.size(), recording->size());
        return fixed.compare(0, common, *recording, 0, common) == 0;
    };
    const auto addSound = [&](std::int64_t at, std::int64_t bytes) {
        if (bytesPerAudioFrame > 0 && bytes >= bytesPerAudioFrame) {
            const std::int64_t whole = bytes - bytes % bytesPerAudioFrame;
            index.audioChunks.push_back({at, whole});
            index.referencedEnd = at + whole;
        }
    };
    std::int64_t pos = 0;
    while (pos < n) {
        while (const auto frame = finder.wholeFrame(pos)) {
            if (!recording) {
                recording = frame->fixed;
            } else if (!sameRecording(frame->fixed)) {
                return index; // another recording's frames: this one ended before them
            }
            index.videoSamples.push_back({pos, frame->size});
            pos += frame->size;
            index.referencedEnd = pos;
        }
        if (pos >= n || finder.startsCutFrame(pos)) {
            break; // a frame cut short, or a damaged size field: nothing after it is trusted
        }
        const auto next = finder.nextFrame(pos);
        if (next.stop == FrameFinder::Stop::none ||
            (next.stop == FrameFinder::Stop::frame && recording &&
             !sameRecording(finder.wholeFrame(next.offset)->fixed))) {
            // Nothing after the last frame is sound of this recording: it is
            // whatever the card held before, or the next clip.
            break;
        }
        const std::int64_t other = pos == 0 ? std::min(leadingOtherBytes, next.offset) : 0;
        addSound(pos + other, next.offset - pos - other);
        if (next.stop == FrameFinder::Stop::cutFrame) {
            break; // the cut frame's bytes are not sound
        }
        pos = next.offset;
    }
    return index;
}

} // namespace DITKit
