#include "DITKit/Offload/SourceScanner.h"

#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace DITKit {
namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// A folder that cannot be opened is the card's own state and is passed over;
// running out of descriptors or memory is ours, and must not silently shorten
// the list of files an offload copies.
bool isOwnShortage(int code) {
    return code == EMFILE || code == ENFILE || code == ENOMEM;
}

/// A depth-first walk over descriptors (openat/fstatat), so that no symbolic
/// link is ever followed and a folder that fails to open does not end it.
class CardWalk {
public:
    explicit CardWalk(std::filesystem::path root) : root_(std::move(root)) {}

    /// Walks the folder open at `fd` (taking it over); `prefix` is its
    /// relative path followed by "/", empty for the root.
    void walk(FileDescriptor fd, const std::string& prefix) {
        // On success the stream owns the descriptor and closedir closes it, hence the release()
        // below. On failure `fd` still owns it and closes it during the throw.
        Directory directory(::fdopendir(fd.get()));
        if (!directory) {
            throw FileSystemError::fromErrno(root_ / prefix);
        }
        fd.release();
        // Borrowed from the stream: valid until `directory` is destroyed, and not to be closed
        // separately.
        const int folder = ::dirfd(directory.get());
        for (;;) {
            // readdir returns null both at the end and on an error, and leaves errno alone at the
            // end. Only clearing it before each call tells the two apart.
            errno = 0;
            const dirent* entry = ::readdir(directory.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    throw FileSystemError::fromErrno(root_ / prefix);
                }
                return;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // Recorded before the ignore check, so format detection sees ignored names too.
            if (prefix.empty()) {
                topLevelNames_.push_back(name);
            }
            // Applies at every depth and to files and folders alike; an ignored folder is skipped
            // with all it holds and is not reported as unreadable.
            if (SourceScanner::ignoredNames().count(name) != 0) {
                continue;
            }
            visit(folder, prefix, name);
        }
    }

    std::vector<MediaFile> takeFiles() { return std::move(files_); }
    std::vector<std::string> takeUnreadableFolders() { return std::move(unreadableFolders_); }
    const std::vector<std::string>& topLevelNames() const { return topLevelNames_; }

private:
    void visit(int folder, const std::string& prefix, const std::string& name) {
        const std::string relativePath = prefix + name;
        struct stat properties {};
        // The entry itself is examined, not a link's target, so a symbolic link is neither file
        // nor folder below and is left out, as are devices, pipes and sockets.
        if (::fstatat(folder, name.c_str(), &properties, AT_SYMLINK_NOFOLLOW) != 0) {
            throw FileSystemError::fromErrno(root_ / relativePath);
        }
        if (S_ISREG(properties.st_mode)) {
            files_.push_back(MediaFile{relativePath, static_cast<std::int64_t>(properties.st_size),
                                       FileTime::fromTimespec(properties.st_mtim)});
        } else if (S_ISDIR(properties.st_mode)) {
            // O_NOFOLLOW covers an entry that was replaced by a link after fstatat: the open fails
            // and the name is listed as unreadable.
            FileDescriptor child(
                ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child) {
                if (isOwnShortage(errno)) {
                    throw FileSystemError::fromErrno(root_ / relativePath);
                }
                unreadableFolders_.push_back(relativePath);
                return;
            }
            // Each level keeps its own stream open during the recursion, so the nesting depth sets
            // how many descriptors are in use. The "/" makes the prefix: "A" and then "B" give
            // "A/B/", and a file C.MOV there becomes "A/B/C.MOV".
            walk(std::move(child), relativePath + "/");
        }
    }

    std::filesystem::path root_;
    std::vector<MediaFile> files_;
    std::vector<std::string> topLevelNames_;
    std::vector<std::string> unreadableFolders_;
};

} // namespace

std::int64_t SourceScanner::ScanResult::totalBytes() const noexcept {
    std::int64_t total = 0;
    for (const auto& file : files) {
        total += file.size;
    }
    return total;
}

SourceScanner::ScanResult SourceScanner::scan(const std::filesystem::path& root) const {
    struct stat properties {};
    // Unlike the folders below it, the root may be a symbolic link: stat and the open that follows
    // both resolve it.
    if (::stat(root.c_str(), &properties) != 0 || !S_ISDIR(properties.st_mode)) {
        throw OffloadError::sourceNotFound(root);
    }
    FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        throw OffloadError::sourceNotFound(root);
    }

    CardWalk walk(root);
    walk.walk(std::move(folder), "");

    // Sort keys are computed once per file, not once per comparison.
    std::vector<std::pair<std::string, MediaFile>> keyed;
    for (auto& file : walk.takeFiles()) {
        // std::move is only a cast here: the key is computed before emplace_back moves the file,
        // so relativePath is still intact when read.
        keyed.emplace_back(codePointSortKey(file.relativePath), std::move(file));
    }
    // Removes the dependence on the order in which the file system lists entries; files with equal
    // keys keep the order of the walk.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    ScanResult result;
    result.root = root;
    result.files.reserve(keyed.size());
    for (auto& entry : keyed) {
        result.files.push_back(std::move(entry.second));
    }
    result.cameraFormat = detectCameraFormat(walk.topLevelNames());
    result.unreadableFolders = walk.takeUnreadableFolders();
    return result;
}

} // namespace DITKit
