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

/// A scratch item, removed with everything inside it when its owner goes
/// out of scope, however the step ends; a failure to remove it is ignored.
class ScratchItem {
public:
    ScratchItem(ScratchItem&& other) noexcept;
    ScratchItem& operator=(ScratchItem&&) = delete;
    ScratchItem(const ScratchItem&) = delete;
    ScratchItem& operator=(const ScratchItem&) = delete;
    ~ScratchItem();

    /// Takes charge of a scratch item that another step creates at `path`.
    static ScratchItem adopt(std::filesystem::path path) { return ScratchItem(std::move(path)); }

    const std::filesystem::path& path() const noexcept { return path_; }

protected:
    explicit ScratchItem(std::filesystem::path path) : path_(std::move(path)) {}

private:
    std::filesystem::path path_;
};

/// A scratch file, created empty and private to the user (0600).
class ScratchFile : public ScratchItem {
public:
    static ScratchFile create(std::string_view prefix, std::string_view extension);

private:
    using ScratchItem::ScratchItem;
};

/// A scratch folder, created private to the user (0700).
class ScratchFolder : public ScratchItem {
public:
    static ScratchFolder create(std::string_view prefix);

private:
    using ScratchItem::ScratchItem;
};

} // namespace DITKit
