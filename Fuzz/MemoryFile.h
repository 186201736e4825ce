#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

/// One file in memory (memfd) whose content each fuzz input replaces, so
/// the readers that take a path run without touching a disk.
class MemoryFile {
public:
    MemoryFile();
    void replace(const std::uint8_t* data, std::size_t size);
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    int fd_;
    std::filesystem::path path_;
};
