#pragma once

#include "DITKit/Support/FileReader.h"

#include <filesystem>

namespace DITKit {

/// The file opened for reading; RecoveryError::notFound naming it when it
/// cannot be opened.
FileReader openOrNotFound(const std::filesystem::path& path);

/// A fresh hidden name beside `target` for a result while it is written
/// (".name.<uuid>.partial.ext", so tools still see the extension). What
/// stands there is removed unless it was placed: a repair or carve that
/// fails or is cut off never leaves a file under a name that passes for a
/// result, and never touches a file it did not write.
class PartialFile {
public:
    explicit PartialFile(std::filesystem::path target);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    const std::filesystem::path& target() const noexcept { return target_; }

    /// Renames the written file to its target in one step, over a file the
    /// caller means to replace. Throws FileSystemError.
    void place();
    /// Renames it to the target's name or, when that is taken, to the next
    /// free one (`uniqueOutputURL`), never replacing anything; returns where
    /// it went. Throws FileSystemError.
    std::filesystem::path placeAtFreeName();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    bool placed_ = false;
};

/// Writes a file that appears at its name only when whole: the bytes go to
/// a `PartialFile`, which `finish` places. A failure before that leaves
/// nothing behind, and a file already at the name stays as it was.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Throws FileSystemError when the write fails.
    void write(const char* bytes, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    /// Copies `count` bytes of `source` from `offset` in pieces of 8 MiB; a
    /// read that comes back short is a failure, never a shorter file.
    void copy(const FileReader& source, std::int64_t offset, std::int64_t count);
    /// Closes the file and places it at its name. Throws FileSystemError.
    void finish();
    /// Closes the file and places it at its name or the next free one.
    std::filesystem::path finishAtFreeName();

private:
    void close();

    PartialFile partial_;
    int fd_;
};

} // namespace DITKit
