#pragma once

#include "DITKit/Support/EnumTexts.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace DITKit {

/// The desktop's disk service: the system's own daemon, which unmounts,
/// formats and mounts a block device for the logged-in user, asking for
/// authorisation where the system's policy wants it. One object stands for
/// one block device; each step blocks until the daemon has done it (or the
/// user has answered its authorisation dialog).
class DiskService {
public:
    enum class Step { unmount, format, mount };

    /// A step that the service did not do: the user declined to authorise
    /// it, or the service failed with its own message.
    class StepFailed : public std::runtime_error {
    public:
        StepFailed(Step step, bool declined, const std::string& message)
            : std::runtime_error(message), step_(step), declined_(declined) {}

        Step step() const noexcept { return step_; }
        /// The user (or the system's policy) refused the authorisation.
        bool declined() const noexcept { return declined_; }

    private:
        Step step_;
        bool declined_;
    };

    virtual ~DiskService() = default;

    /// Unmounts the device's file system. Throws StepFailed.
    virtual void unmount() = 0;
    /// Makes a new file system of `type` ("exfat", "vfat") with the label on
    /// the unmounted device, and sets its partition's type to match. Throws
    /// StepFailed.
    virtual void format(std::string_view type, const std::string& label) = 0;
    /// Mounts the device's file system where the service chooses, and
    /// returns that folder. Throws StepFailed.
    virtual std::filesystem::path mount() = 0;

protected:
    DiskService() = default;
    DiskService(const DiskService&) = default;
    DiskService& operator=(const DiskService&) = default;
};

template <>
struct EnumTexts<DiskService::Step> {
    static constexpr std::array<CaseText, 3> texts{"unmount", "format", "mount"};
};

} // namespace DITKit
