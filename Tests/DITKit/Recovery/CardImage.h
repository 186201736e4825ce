#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

/// A sparse raw card image with bytes placed at chosen offsets.
class CardImage {
public:
    CardImage(std::filesystem::path path, std::int64_t size);
    void place(std::int64_t offset, const std::string& bytes) const;
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};
