#pragma once

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// A box of a movie index held in memory: containers hold child boxes,
/// every other box keeps its payload as raw bytes. Nodes are shared, so a box
/// found in a tree and changed is changed in the tree.
class MP4Box {
public:
    using Pointer = std::shared_ptr<MP4Box>;

    /// The types whose payload is a list of boxes.
    static const std::set<std::string>& containers();

    /// Deeper containers are kept without children: real movies nest a few
    /// levels, and a crafted one must not exhaust the stack.
    static constexpr int maximumDepth = 32;

    static Pointer make(std::string type, std::string payload = {},
                        std::vector<Pointer> children = {});

    /// Parses `payload` as the body of a box of `type`. Malformed child
    /// headers end the walk; the bytes after it are dropped.
    static Pointer parse(const std::string& type, std::string_view payload);

    /// The four type bytes, unchanged (bytes above 127 included).
    const std::string& type() const noexcept { return type_; }
    std::string payload;
    std::vector<Pointer> children;

    bool isContainer() const { return !children.empty() || containers().count(type_) > 0; }

    /// The box with its 32-bit size header and everything under it. Throws
    /// RecoveryError::ioFailed for a box of 4 GiB or more, whose size cannot
    /// be written in 32 bits.
    std::string serialize() const;

    /// The first child of the first type, then its first child of the
    /// second type, and so on; null when a step finds nothing or the path is empty.
    Pointer first(std::initializer_list<std::string> path) const;
    /// The direct children of that type, in order.
    std::vector<Pointer> all(const std::string& type) const;
    /// Removes every direct child whose type is in the set.
    void removeAll(const std::set<std::string>& types);
    /// Replaces the first direct child of `type` in place, or appends `box`.
    void replace(const std::string& type, Pointer box);

    MP4Box(std::string type, std::string bytes, std::vector<Pointer> boxes)
        : payload(std::move(bytes)), children(std::move(boxes)), type_(std::move(type)) {}

private:
    static Pointer parse(const std::string& type, std::string_view payload, int depth);
    std::uint64_t serializedSize() const;
    void serialize(std::string& out) const;

    std::string type_;
};

} // namespace DITKit
