/*
 * Turns the bytes of a movie index into a tree of shared nodes and back. Parsing descends through
 * the known container types and copies other payloads whole; writing measures the tree first and
 * then emits size, type and content box by box. Sizes are not stored in the nodes, so edits to
 * children or payloads show up in the next serialize() without further bookkeeping.
 */
#include "DITKit/Recovery/MP4Box.h"

#include "DITKit/Recovery/BigEndianBytes.h"
#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Support/ByteView.h"

#include <algorithm>
#include <limits>

namespace DITKit {

const std::set<std::string>& MP4Box::containers() {
    static const std::set<std::string> types{"moov", "trak", "mdia", "minf",
                                             "stbl", "edts", "udta"};
    return types;
}

MP4Box::Pointer MP4Box::make(std::string type, std::string payload, std::vector<Pointer> children) {
    return std::make_shared<MP4Box>(std::move(type), std::move(payload), std::move(children));
}

MP4Box::Pointer MP4Box::parse(const std::string& type, std::string_view payload) {
    return parse(type, payload, 0);
}

MP4Box::Pointer MP4Box::parse(const std::string& type, std::string_view payload, int depth) {
    if (containers().count(type) == 0) {
        return make(type, std::string(payload));
    }
    auto box = make(type);
    if (depth >= maximumDepth) {
        return box;
    }
    const ByteView bytes(payload);
    std::int64_t position = 0;
    // A child needs 8 bytes for its size and type. The condition also guarantees that the 32-bit
    // read below finds its bytes.
    while (position <= bytes.size() - 8) {
        std::uint64_t size = *bytes.bigEndian<std::uint32_t>(position);
        std::int64_t header = 8;
        // A size of 1 means that the real size follows the type as 64 bits. The header is then 16
        // bytes long, and a smaller size would make the payload length below wrap around.
        if (size == 1) {
            const auto large = bytes.bigEndian<std::uint64_t>(position + 8);
            if (!large || *large < 16) {
                break;
            }
            size = *large;
            header = 16;
        } else if (size < 8) {
            break; // inside a container a size of 0 does not mean "to the end"
        }
        // Comparing with the bytes left, rather than adding to the position, keeps a huge 64-bit
        // size from overflowing. A child of 24 bytes with 20 left ends the walk, and the children
        // before it are kept.
        if (size > std::uint64_t(bytes.size() - position)) {
            break;
        }
        const auto child = std::size_t(position);
        box->children.push_back(parse(
            std::string(payload.substr(child + 4, 4)),
            payload.substr(child + std::size_t(header), std::size_t(size) - std::size_t(header)),
            depth + 1));
        // The size includes the header and is at least 8 here, so the walk moves forward with each
        // child.
        position += std::int64_t(size);
    }
    return box;
}

std::uint64_t MP4Box::serializedSize() const {
    std::uint64_t size = 8;
    // The same test as in serialize(), and the two must agree or the written sizes would be wrong.
    // A box with children is measured by them alone, its payload left out; a known container
    // without children is a bare 8-byte header.
    if (children.empty() && !isContainer()) {
        size += payload.size();
    } else {
        for (const auto& child : children) {
            size += child->serializedSize();
        }
    }
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throw RecoveryError::ioFailed("box '" + type_ + "' is too large for a 32-bit size");
    }
    return size;
}

std::string MP4Box::serialize() const {
    std::string out;
    // Measuring the whole tree first means an oversized box throws before any byte is written, and
    // that the 32-bit casts in the recursion fit.
    out.reserve(serializedSize());
    serialize(out);
    return out;
}

void MP4Box::serialize(std::string& out) const {
    // The header written is always 8 bytes long, so a box read with a 64-bit size can come out
    // shorter than it was.
    appendBigEndian32(out, static_cast<std::uint32_t>(serializedSize()));
    out += type_;
    if (children.empty() && !isContainer()) {
        out += payload;
        return;
    }
    for (const auto& child : children) {
        child->serialize(out);
    }
}

MP4Box::Pointer MP4Box::first(std::initializer_list<std::string> path) const {
    if (path.size() == 0) {
        return nullptr;
    }
    // The type of this box itself is not compared. The search does not go back: asked for "trak"
    // then "mdia", it returns null when the first trak has no mdia, even if a second one has.
    const MP4Box* node = this;
    Pointer found;
    for (const auto& type : path) {
        const auto match =
            std::find_if(node->children.begin(), node->children.end(),
                         [&](const Pointer& child) { return child->type() == type; });
        if (match == node->children.end()) {
            return nullptr;
        }
        found = *match;
        node = found.get();
    }
    return found;
}

std::vector<MP4Box::Pointer> MP4Box::all(const std::string& type) const {
    std::vector<Pointer> matches;
    std::copy_if(children.begin(), children.end(), std::back_inserter(matches),
                 [&](const Pointer& child) { return child->type() == type; });
    return matches;
}

void MP4Box::removeAll(const std::set<std::string>& types) {
    // Only the tree's hold on a box is dropped; a caller that still has its pointer can go on
    // using it.
    std::erase_if(children, [&](const Pointer& child) { return types.count(child->type()) > 0; });
}

void MP4Box::replace(const std::string& type, Pointer box) {
    // The type of the new box is not compared with `type`. In the replacing case the order of the
    // siblings stays as it was.
    const auto match = std::find_if(children.begin(), children.end(),
                                    [&](const Pointer& child) { return child->type() == type; });
    if (match == children.end()) {
        children.push_back(std::move(box));
    } else {
        *match = std::move(box);
    }
}

} // namespace DITKit
