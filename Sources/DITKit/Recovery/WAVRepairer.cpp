#include "DITKit/Recovery/WAVRepairer.h"

#include "DITKit/Recovery/RecoveryFiles.h"
#include "DITKit/Recovery/WAVLayout.h"
#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace DITKit {

namespace {

std::array<std::uint8_t, 4> le32Data(std::uint32_t value) {
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
            std::uint8_t(value >> 24)};
}

// Both header fields are unsigned 32-bit, so a larger size is held at 4294967295 instead of
// wrapping to a small number.
std::uint32_t clamped32(std::int64_t value) {
    return std::uint32_t(
        std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

void writeAt(int fd, std::int64_t offset, std::uint32_t value, const std::filesystem::path& path) {
    const auto bytes = le32Data(value);
    if (::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)) != ssize_t(bytes.size())) {
        throw FileSystemError::fromErrno(path);
    }
}

} // namespace

WAVRepairer::Fixed WAVRepairer::repair(const std::filesystem::path& source,
                                       const std::filesystem::path& output) {
    // The copy is fixed under a name of its own and takes its name only when
    // whole: a copy left unfixed would pass for a repair.
    PartialFile copy(output);
    std::filesystem::copy_file(source, copy.path());
    const WAVLayout layout = WAVLayout::read(copy.path());
    const auto size = std::int64_t(std::filesystem::file_size(copy.path()));
    std::int64_t data = layout.audioBytes;
    // Chunks after the sound fix its end; sound that runs to the end of the
    // file may end in a part of a sample frame, which is left out.
    if (layout.blockAlign >= 1 && !layout.chunksFollowData) {
        data -= data % layout.blockAlign;
    }
    {
        const FileDescriptor file(::open(copy.path().c_str(), O_WRONLY | O_CLOEXEC));
        if (!file) {
            throw FileSystemError::fromErrno(output);
        }
        writeAt(file.get(), 4, clamped32(size - 8), output);
        writeAt(file.get(), layout.dataSizeOffset, clamped32(data), output);
    }
    copy.place();
    Fixed fixed;
    if (layout.blockAlign >= 1 && layout.sampleRate > 0) {
        fixed.seconds = double(data) / layout.blockAlign / layout.sampleRate;
    }
    return fixed;
}

} // namespace DITKit
