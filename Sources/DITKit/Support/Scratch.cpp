/*
 * Makes temporary files and folders under random names and removes them when their owner goes.
 * Both create functions get a path from scratchPath, which joins temporaryDirectory with a fresh
 * UUID, and then make the item on disk. ScratchItem's destructor deletes whatever its path names,
 * so an empty path means it owns nothing.
 */
#include "DITKit/Support/Scratch.h"

#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/HexText.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DITKit {

std::filesystem::path temporaryDirectory() {
    const char* value = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the scratch names would be relative to the
    // current folder.
    if (value != nullptr && *value != '\0') {
        return value;
    }
    return "/tmp";
}

std::string makeUUIDText() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may be interrupted or deliver fewer bytes than asked, so each round fills only the
    // rest.
    while (filled < bytes.size()) {
        const ssize_t count = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileSystemError::fromErrno("getrandom");
        }
        filled += static_cast<std::size_t>(count);
    }
    // The masks keep the remaining random bits: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in
    // the next step.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        appendHex(text, bytes[i], LetterCase::upper);
    }
    return text;
}

std::filesystem::path scratchPath(std::string_view prefix, std::string_view extension) {
    std::string name(prefix);
    name += makeUUIDText();
    name += extension;
    return temporaryDirectory() / name;
}

ScratchFile ScratchFile::create(std::string_view prefix, std::string_view extension) {
    auto path = scratchPath(prefix, extension);
    // O_EXCL fails if the name already exists, so a file made by someone else is not taken over
    // and later deleted.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw FileSystemError::fromErrno(path);
    }
    ::close(fd);
    return ScratchFile(std::move(path));
}

ScratchFolder ScratchFolder::create(std::string_view prefix) {
    auto path = scratchPath(prefix);
    if (::mkdir(path.c_str(), 0700) != 0) {
        throw FileSystemError::fromErrno(path);
    }
    return ScratchFolder(std::move(path));
}

// A moved-from path has no guaranteed value; without the clear, the old object could delete the
// item too.
ScratchItem::ScratchItem(ScratchItem&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

ScratchItem::~ScratchItem() {
    if (!path_.empty()) {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace DITKit
