#pragma once

#include "DITKit/CardFormat/CardFormatter.h"
#include "DITKit/Hashing/HashAlgorithm.h"
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/OffloadError.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <ostream>
#include <sys/stat.h>

namespace DITKit {
inline void PrintTo(const OffloadProgress& progress, std::ostream* out) {
    *out << "(" << rawValue(progress.phase) << ", " << progress.currentFile.value_or("-") << ", "
         << progress.filesCompleted << ", " << progress.totalFiles << ", "
         << progress.bytesCompleted << ", " << progress.totalBytes << ")";
}
} // namespace DITKit

namespace OffloadTesting {

using namespace DITKit;

inline std::string digestOf(HashAlgorithm algorithm, std::string_view bytes) {
    auto hasher = makeHasher(algorithm);
    hasher->update(bytes.data(), bytes.size());
    return hasher->finalizeHex();
}

inline FileTime modificationTimeOf(const std::filesystem::path& path) {
    struct stat properties {};
    EXPECT_EQ(::stat(path.c_str(), &properties), 0) << path;
    return FileTime::fromTimespec(properties.st_mtim);
}

inline void setModificationTime(const std::filesystem::path& path, long seconds, long nanoseconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

/// An erase gate that takes every folder for a drive of its own.
inline CardFormatter everyFolderItsOwnDrive() {
    CardFormatter::Platform platform;
    platform.driveOf = [](const std::filesystem::path& folder) -> std::optional<DriveNumber> {
        return std::hash<std::string>()(folder.string());
    };
    return CardFormatter(platform);
}

/// A card folder and backup folders in a fresh temporary folder, and an
/// engine whose progress reports and cancellation polls are recorded.
class OffloadEngineTest : public ::testing::Test {
public:
    std::filesystem::path card() const { return temp / "card"; }
    /// A backup folder, made when first named: the user picks folders that
    /// exist, and the engine never makes a destination folder.
    std::filesystem::path backup(int number) const {
        const auto folder = temp / ("backup " + std::to_string(number));
        std::filesystem::create_directories(folder);
        return folder;
    }

    OffloadRequest request(std::vector<std::filesystem::path> destinations,
                           std::string reelName = "A001",
                           HashAlgorithm algorithm = HashAlgorithm::xxhash64) const {
        return OffloadRequest{card(), std::move(destinations), algorithm, std::move(reelName)};
    }

    /// Runs the engine; `onReport` sees every report after it is recorded.
    OffloadResult run(const OffloadRequest& offload, std::size_t bufferSize = 4096,
                      std::function<void(const OffloadProgress&)> onReport = {}) {
        OffloadEngine engine(bufferSize, [this] { return ++polls == cancelAtPoll; });
        return engine.run(offload, [&](const OffloadProgress& progress) {
            reports.push_back(progress);
            if (onReport) {
                onReport(progress);
            }
        });
    }

    /// Runs the engine and returns the OffloadError it throws.
    OffloadError runFailing(const OffloadRequest& offload, std::size_t bufferSize = 4096,
                            std::function<void(const OffloadProgress&)> onReport = {}) {
        try {
            run(offload, bufferSize, std::move(onReport));
        } catch (const OffloadError& error) {
            return error;
        }
        ADD_FAILURE() << "the offload did not fail";
        return OffloadError::cancelled();
    }

    std::vector<OffloadProgress::Phase> phases() const {
        std::vector<OffloadProgress::Phase> seen;
        for (const auto& report : reports) {
            seen.push_back(report.phase);
        }
        return seen;
    }

    TestSupport::TemporaryFolder temp;
    std::vector<OffloadProgress> reports;
    int polls = 0;
    int cancelAtPoll = 0;
};

} // namespace OffloadTesting
