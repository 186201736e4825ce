#pragma once

#include "DITKit/Support/FileReader.h"

#include <filesystem>

namespace DITKit {

/// The file opened for reading; RecoveryError::notFound naming it when it
/// cannot be opened.
FileReader openOrNotFound(const std::filesystem::path& path);

/// Writes `output` afresh (an existing file there is removed first) from
/// `write`, which appends through the writer it is given. A failure removes
/// the half-written file, which would otherwise pass for a recovered clip,
/// and is thrown.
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
    /// Closes the file; the output is kept only after this succeeded.
    void finish();

private:
    std::filesystem::path path_;
    int fd_;
    bool finished_ = false;
};

} // namespace DITKit
