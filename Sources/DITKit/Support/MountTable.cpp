/*
 * Parses the text of a mount table into entries and finds the mount at a path or the one holding
 * it. read passes the text to parse, which keeps the lines that parseLine accepts, in file order.
 * Both lookups rely on that order, as a later mount hides an earlier one at the same point, and
 * compare paths only after normal().
 */
#include "DITKit/Support/MountTable.h"

#include "DITKit/Support/PathText.h"

#include <fstream>
#include <iterator>

namespace DITKit {
namespace {

/// The table writes space, tab, newline and backslash in paths as "\" and
/// three octal digits.
std::string unescaped(std::string_view field) {
    std::string text;
    for (std::size_t index = 0; index < field.size(); ++index) {
        const auto isOctal = [&](std::size_t at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        // "\040" is 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal digits after
        // it is kept as it stands.
        if (field[index] == '\\' && isOctal(index + 1) && isOctal(index + 2) &&
            isOctal(index + 3)) {
            text += static_cast<char>((field[index + 1] - '0') * 64 + (field[index + 2] - '0') * 8 +
                                      (field[index + 3] - '0'));
            // The loop's own step passes the fourth character.
            index += 3;
        } else {
            text += field[index];
        }
    }
    return text;
}

// Splits at spaces before anything is unescaped, so a path with an escaped space stays one field.
// The views point into `line` and must not outlive its text.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= line.size()) {
        // Without a further space the end is clamped to the line's, so the last field is taken and
        // the next start ends the loop. Repeated spaces yield no empty fields.
        const auto end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            result.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

/// "36 35 98:0 /root /mount/point rw,noatime master:1 - ext4 /dev/sda1 rw":
/// six fixed fields, optional tagged fields, "-", then type, source, options.
std::optional<MountEntry> parseLine(std::string_view line) {
    const auto parts = fields(line);
    // The search starts after the fixed fields 0 to 5. In the example above "-" is field 7, so the
    // type is field 8 and the source field 9.
    std::size_t separator = 6;
    while (separator < parts.size() && parts[separator] != "-") {
        ++separator;
    }
    // Also covers a line with no "-" or too few fields; past this test, the indexes used below
    // exist.
    if (separator + 2 >= parts.size()) {
        return std::nullopt;
    }
    MountEntry entry;
    entry.root = unescaped(parts[3]);
    entry.mountPoint = unescaped(parts[4]);
    entry.fileSystemType = unescaped(parts[separator + 1]);
    entry.source = unescaped(parts[separator + 2]);
    if (!entry.mountPoint.is_absolute()) {
        return std::nullopt;
    }
    return entry;
}

/// True when `path` is `folder` or lies below it, compared by whole components.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto inPath = path.begin();
    for (auto inFolder = folder.begin(); inFolder != folder.end(); ++inFolder, ++inPath) {
        if (inFolder->empty()) {
            continue; // the empty last component of a trailing "/"
        }
        // "/media/card2" is not within "/media/card", though its text begins with it; nor is a
        // path that ends before the folder does.
        if (inPath == path.end() || *inPath != *inFolder) {
            return false;
        }
    }
    return true;
}

std::filesystem::path normal(const std::filesystem::path& path) {
    return plainPathText(path.lexically_normal());
}

} // namespace

MountTable MountTable::read(const std::filesystem::path& file) {
    // A file that cannot be opened reads as empty text and gives a table without entries, not an
    // exception.
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text);
}

MountTable MountTable::parse(std::string_view text) {
    MountTable table;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        if (auto entry = parseLine(text.substr(start, end - start))) {
            table.entries_.push_back(std::move(*entry));
        }
        start = end + 1;
    }
    return table;
}

std::optional<MountEntry> MountTable::mountAt(const std::filesystem::path& path) const {
    const auto wanted = normal(path);
    // Searched from the back to meet the latest mount first.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (normal(entry->mountPoint) == wanted) {
            return *entry;
        }
    }
    return std::nullopt;
}

std::optional<MountEntry> MountTable::mountHolding(const std::filesystem::path& path) const {
    const auto wanted = normal(path);
    // The points that pass isWithin are all ancestors of `wanted` or equal to it, so the longest
    // text is the deepest: for "/media/card/a", "/media/card" (11) beats "/" (1).
    const MountEntry* deepest = nullptr;
    std::size_t deepestLength = 0;
    for (const auto& entry : entries_) {
        const auto point = normal(entry.mountPoint);
        // ">=": of two mounts at one point, the later one is the visible one.
        if (isWithin(wanted, point) && point.native().size() >= deepestLength) {
            deepest = &entry;
            deepestLength = point.native().size();
        }
    }
    if (deepest == nullptr) {
        return std::nullopt;
    }
    return *deepest;
}

} // namespace DITKit
