#include "DITKit/Recovery/MoovRebuilder.h"
#include "DITKit/Support/ByteView.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace DITKit {

namespace {

// A ProRes frame begins with its whole size (32-bit, big-endian) and "icpf".
constexpr std::uint32_t smallestFrame = 20;
// Gaps are searched for the next frame header in windows of this size.
constexpr std::size_t searchWindow = 1 << 20;

class FrameFinder {
public:
    explicit FrameFinder(const MdatBytes& payload)
        : payload_(payload), n_(payload.size()),
          window_(std::size_t(std::min<std::int64_t>(n_, searchWindow)), '\0') {}

    struct Header {
        std::uint32_t size;
        bool isFrameCode;
    };

    /// The size field and whether "icpf" follows it, when 8 bytes fit at p.
    std::optional<Header> header(std::int64_t p) const {
        if (p < 0 || p > n_ - 8) {
            return std::nullopt;
        }
        char bytes[8];
        if (payload_.read(p, bytes, sizeof bytes) < sizeof bytes) {
            return std::nullopt;
        }
        const ByteView view(std::string_view(bytes, sizeof bytes));
        return Header{*view.bigEndian<std::uint32_t>(0), view.holdsAt(4, "icpf")};
    }

    /// The size of the whole frame that starts at p.
    std::optional<std::int64_t> frameSize(std::int64_t p) const {
        const auto found = header(p);
        if (!found || !found->isFrameCode || found->size < smallestFrame ||
            std::int64_t{found->size} > n_ - p) {
            return std::nullopt;
        }
        return found->size;
    }

    /// A frame header at p whose frame runs past the end of the data.
    bool startsCutFrame(std::int64_t p) const {
        const auto found = header(p);
        return found && found->isFrameCode && found->size >= smallestFrame &&
               std::int64_t{found->size} > n_ - p;
    }

    struct Next {
        std::int64_t offset;
        /// The gap ends at a frame cut off by the end of the data.
        bool cutFrame;
    };

    /// The next frame start after a gap that begins at `pos`.
    Next nextFrame(std::int64_t pos) const {
        if (pos > n_ - 8) {
            return {n_, false};
        }
        std::int64_t from = pos + 4;
        while (from <= n_ - 4) {
            const std::size_t got = payload_.read(from, window_.data(), window_.size());
            const char* begin = window_.data();
            const char* end = begin + got;
            for (const char* hit = begin; end - hit >= 4; ++hit) {
                hit = static_cast<const char*>(::memmem(hit, std::size_t(end - hit), "icpf", 4));
                if (hit == nullptr) {
                    break;
                }
                const std::int64_t candidate = from + (hit - begin) - 4;
                if (frameSize(candidate)) {
                    return {candidate, false};
                }
                if (startsCutFrame(candidate)) {
                    return {candidate, true};
                }
            }
            if (got < 4 || from + std::int64_t(got) >= n_) {
                break;
            }
            from += std::int64_t(got) - 3; // a code cut by the window's end is seen again whole
        }
        return {n_, false};
    }

private:
    const MdatBytes& payload_;
    std::int64_t n_;
    mutable std::string window_;
};

} // namespace

MoovRebuilder::MdatIndex MoovRebuilder::indexMdat(const MdatBytes& payload,
                                                  std::int64_t bytesPerAudioFrame) {
    const FrameFinder finder(payload);
    const std::int64_t n = payload.size();
    MdatIndex index;
    std::int64_t pos = 0;
    while (pos < n) {
        while (const auto size = finder.frameSize(pos)) {
            index.videoSamples.push_back({pos, *size});
            pos += *size;
            index.referencedEnd = pos;
        }
        if (pos >= n || finder.startsCutFrame(pos)) {
            break; // a frame cut short, or a damaged size field: nothing after it is trusted
        }
        const auto next = finder.nextFrame(pos);
        const std::int64_t gap = next.offset - pos;
        if (bytesPerAudioFrame > 0 && gap >= bytesPerAudioFrame) {
            const std::int64_t bytes = gap - gap % bytesPerAudioFrame;
            index.audioChunks.push_back({pos, bytes});
            index.referencedEnd = pos + bytes;
        }
        if (next.cutFrame) {
            break; // the cut frame's bytes are not sound
        }
        pos = next.offset == pos ? pos + 1 : next.offset;
    }
    return index;
}

} // namespace DITKit
