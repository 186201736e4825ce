/*
 * Repairs a WAVE file's sizes on a copy, leaving the source unwritten. The layout is read from the
 * copy, the sizes are worked out from its real length, and the two header fields are overwritten
 * in place.
 */
#include "DITKit/Recovery/WAVRepairer.h"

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
    std::filesystem::copy_file(source, output, std::filesystem::copy_options::overwrite_existing);
    const WAVLayout layout = WAVLayout::read(output);
    const auto size = std::int64_t(std::filesystem::file_size(output));
    // The declared data size is ignored; the sound runs to the end of the file. With 1,000,047
    // bytes, sound from 44 and a blockAlign of 6, 1,000,003 bytes remain and are cut to 1,000,002,
    // a whole number of sample frames.
    std::int64_t data = std::max<std::int64_t>(size - layout.dataStart, 0);
    if (layout.blockAlign >= 1) {
        data -= data % layout.blockAlign;
    }
    // Opened without O_TRUNC, which would empty the copy.
    const FileDescriptor copy(::open(output.c_str(), O_WRONLY | O_CLOEXEC));
    if (!copy) {
        throw FileSystemError::fromErrno(output);
    }
    writeAt(copy.get(), 4, clamped32(size - 8), output);
    writeAt(copy.get(), layout.dataSizeOffset, clamped32(data), output);
    Fixed fixed;
    if (layout.blockAlign >= 1 && layout.sampleRate > 0) {
        fixed.seconds = double(data) / layout.blockAlign / layout.sampleRate;
    }
    return fixed;
}

} // namespace DITKit
