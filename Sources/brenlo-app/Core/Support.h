#pragma once

#include "DITKit/Offload/OffloadProgress.h"
#include "DITKit/Offload/OffloadResult.h"
#include "DITKit/Support/DateText.h"
#include "DITKit/Support/EnumTexts.h"
#include "DITKit/Support/Overloaded.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The small types that every screen and view model of the application shares.
namespace brenlo_app {

/// The window's modes, in the order of the mode switch.
enum class AppMode { plan, offload, transcode, transcript, sync, recover };

/// A Boolean behind a lock, shared (through a std::shared_ptr) by a view model
/// and the work it starts: the view model resets and cancels it on the GUI
/// thread, the engine's cancellation check reads it on the worker's thread.
class CancellationFlag {
public:
    void cancel() {
        std::lock_guard guard(lock_);
        flag_ = true;
    }
    void reset() {
        std::lock_guard guard(lock_);
        flag_ = false;
    }
    bool isCancelled() const {
        std::lock_guard guard(lock_);
        return flag_;
    }

private:
    mutable std::mutex lock_;
    bool flag_ = false;
};

/// The end of an offload that threw: the error's description text.
struct OffloadFailure {
    std::string message;

    friend bool operator==(const OffloadFailure&, const OffloadFailure&) = default;
};

/// What the offload's background task sends its view model: progress, finished
/// (with the result) or failed. Exactly one finished or failed comes last.
using OffloadEvent = std::variant<DITKit::OffloadProgress, DITKit::OffloadResult, OffloadFailure>;

using DITKit::Overloaded;

namespace Format {

/// A size in steps of 1024 ("B", "KB", "MB", "GB", "TB") with one decimal
/// (a point in every locale); whole bytes below 1024, negative counts included.
QString bytes(std::int64_t count);

/// The folder's name, "_" and the local date of `now` as "yyyy-MM-dd".
QString defaultReel(const std::filesystem::path& folder,
                    DITKit::Timestamp now = std::chrono::system_clock::now());

} // namespace Format

/// A path as text for the screens. File names are bytes on Linux; names that
/// are not UTF-8 show replacement characters.
QString pathText(const std::filesystem::path& path);

/// The last component of a folder's path, also when the path ends in "/".
QString folderName(const std::filesystem::path& folder);

/// A path from the text a Qt service (a chooser) gives.
std::filesystem::path pathFromText(const QString& text);

} // namespace brenlo_app

/// The texts shown in the mode switch.
template <>
struct DITKit::EnumTexts<brenlo_app::AppMode> {
    static constexpr std::array<CaseText, 6> texts{"Plan",       "Offload", "Transcode",
                                                   "Transcript", "Sync",    "Recover"};
};
