#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace DITKit {

/// The temporary folder: TMPDIR when it is set and not empty, else /tmp.
std::filesystem::path temporaryDirectory();

/// A fresh random (version 4) UUID in its 36-character upper-case text form.
std::string makeUUIDText();

/// temporaryDirectory() / (prefix + fresh UUID + extension). `extension`
/// includes its dot (".log"); nothing is created.
std::filesystem::path scratchPath(std::string_view prefix, std::string_view extension = {});

/// A scratch file, created empty and private to the user (0600), removed when
/// its owner goes out of scope, however the step ends.
class ScratchFile {
public:
    static ScratchFile create(std::string_view prefix, std::string_view extension);

    ScratchFile(ScratchFile&& other) noexcept;
    ScratchFile& operator=(ScratchFile&&) = delete;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    explicit ScratchFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

/// A scratch folder, created private to the user (0700) and removed with
/// everything inside it when its owner goes out of scope.
class ScratchFolder {
public:
    static ScratchFolder create(std::string_view prefix);

    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

} // namespace DITKit
