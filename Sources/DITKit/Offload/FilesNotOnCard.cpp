/*
 * Walks a reel folder and reports the regular files in it that match none of the given copies by
 * relative path. Folders wait on a stack instead of recursing, so the one pushed last is listed
 * next. Each entry's path is built relative to the reel folder and looked up in a sorted vector,
 * which must be complete before the walk starts. What cannot be opened or typed is skipped without
 * an error.
 */
#include "DITKit/Offload/FilesNotOnCard.h"

#include "DITKit/Offload/SourceScanner.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace DITKit {
namespace {

struct CloseFolder {
    void operator()(DIR* folder) const noexcept { ::closedir(folder); }
};

/// The entry's type, from the listing where the file system gives it.
unsigned char typeOf(int folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type;
    }
    // Some file systems leave the type out of the listing. The link itself is looked at, not its
    // target, so a link comes out as neither folder nor file: it is not entered and not counted.
    struct stat properties {};
    if (::fstatat(folder, entry.d_name, &properties, AT_SYMLINK_NOFOLLOW) != 0) {
        return DT_UNKNOWN;
    }
    return S_ISDIR(properties.st_mode) ? DT_DIR : S_ISREG(properties.st_mode) ? DT_REG : DT_UNKNOWN;
}

} // namespace

FilesNotOnCard filesNotOnCard(const std::filesystem::path& reelFolder,
                              const std::vector<FileVerification>& files,
                              std::string_view hashListName) {
    // Sorted views of the card's paths: a fifth of what a hash set of them
    // takes, at the moment a run holds the most.
    std::vector<std::string_view> copies;
    copies.reserve(files.size());
    for (const auto& file : files) {
        copies.push_back(file.file.relativePath);
    }
    // The binary search below needs this order. The views point into `files`, which outlives them.
    std::sort(copies.begin(), copies.end());
    const auto isCopy = [&](std::string_view path) {
        return std::binary_search(copies.begin(), copies.end(), path);
    };
    const auto& ignored = SourceScanner::ignoredNames();

    FilesNotOnCard found;
    std::vector<std::string> pending{""}; // folders to list, relative to the reel folder
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        const auto path = relative.empty() ? reelFolder : reelFolder / relative;
        // O_NOFOLLOW refuses a folder whose last component is a link, even if it became one after
        // it was listed.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const std::unique_ptr<DIR, CloseFolder> folder(::fdopendir(fd));
        // fdopendir takes over the descriptor only when it succeeds; on failure it is still ours
        // to close.
        if (!folder) {
            ::close(fd);
            continue;
        }
        while (const dirent* entry = ::readdir(folder.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == ".." || ignored.count(std::string(name)) != 0) {
                continue;
            }
            // At the top no slash is added, so the path compares equal to a copy's: "clip.mov"
            // there, "A/clip.mov" within "A".
            std::string entryPath = relative;
            if (!entryPath.empty()) {
                entryPath += '/';
            }
            entryPath += name;
            const unsigned char type = typeOf(::dirfd(folder.get()), *entry);
            if (type == DT_DIR) {
                pending.push_back(std::move(entryPath));
            } else if (type == DT_REG && !isCopy(entryPath) &&
                       !(relative.empty() && name == hashListName)) {
                // Five such files give three paths and a count of 5.
                if (found.first.size() < FilesNotOnCard::named) {
                    found.first.push_back(std::move(entryPath));
                }
                ++found.count;
            }
        }
    }
    return found;
}

} // namespace DITKit
