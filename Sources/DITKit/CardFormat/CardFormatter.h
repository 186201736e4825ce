#pragma once

#include "DITKit/CardFormat/DiskService.h"
#include "DITKit/CardFormat/Drives.h"
#include "DITKit/CardFormat/UDisksService.h"
#include "DITKit/Models/MediaFile.h"
#include "DITKit/OffloadRecords/OffloadResult.h"
#include "DITKit/Support/EnumTexts.h"
#include "DITKit/Support/TypedError.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// The guarded erase of a camera card: the only change the system ever makes
/// to a card, and one that cannot be undone. Three guards stand before it: a
/// gate computed from the offload (every file verified, on enough drives that
/// survive the erase), the caller's explicit confirmation, and checks of the
/// volume itself (it is the card that was verified, a whole volume on a disk
/// of its own that holds no part of the running system). Only then are the
/// card's file system unmounted, made anew and mounted again.
class CardFormatter {
public:
    /// The file system to create. The raw texts are the personality names of
    /// the disk tools the values were first stored for.
    enum class FileSystem { exFAT, fat32, apfs, hfs };

    /// The verdict on one offload; made only by `gate`.
    struct FormatGate {
        bool eligible = false;
        /// The sentence shown to the user.
        std::string reason;
        /// The number of independent drives, other than the card's own, that
        /// hold a verified copy of every file; 0 when not every file verified.
        int verifiedCopies = 0;
        /// The card folder of the offload: the only folder this gate lets
        /// `execute` erase.
        std::filesystem::path source;
        /// The card's files as the offload listed them, so that `execute`
        /// can tell whether the card still holds what was verified.
        std::vector<MediaFile> files;

        friend bool operator==(const FormatGate&, const FormatGate&) = default;
    };

    /// What to erase.
    struct FormatPlan {
        /// The root folder of the mounted card volume (the offload's source).
        std::filesystem::path volume;
        /// The volume name wanted after the erase.
        std::string newName;
        FileSystem fileSystem = FileSystem::exFAT;

        /// The label the card will really get: `newName` with every character
        /// that the file system's labels do not allow replaced by "_", cut to
        /// the labels' 11 characters. (APFS and JHFS+ keep `newName`.)
        std::string label() const;

        /// The command that will erase the card on this machine, as a shell
        /// would show it ("mkfs.exfat -L 'A001_2025-0' '/dev/sdb1'"), or the
        /// reason the erase would be refused. Only shown, never run.
        std::string command() const;

        friend bool operator==(const FormatPlan&, const FormatPlan&) = default;
    };

    /// One tool that ended with a failure.
    struct ToolFailure {
        /// The tool's file name ("mkfs.exfat").
        std::string tool;
        /// The exit status (the signal number when a signal ended it, 127 when
        /// it could not be started).
        int status = 0;
        /// Its standard output and standard error as one text.
        std::string output;

        /// The failure's line in the erase's error and output.
        std::string description() const;

        friend bool operator==(const ToolFailure&, const ToolFailure&) = default;
    };

    /// What an erase did, as the user is told it.
    struct EraseOutcome {
        /// The steps done and the tools' output, after any note on the
        /// label; for a dry run, the command it would run.
        std::string output;
        /// That the card is formatted but not mounted, why, and how to mount
        /// it; absent when it is mounted again.
        std::optional<std::string> notMounted;

        friend bool operator==(const EraseOutcome&, const EraseOutcome&) = default;
    };

    class FormatError;

    /// Where the erase meets the machine: the tools it runs and the lookups
    /// it makes. The defaults are this machine's own; tests put fakes in.
    struct Platform {
        /// The desktop's disk service for a block device (the udisks2 daemon
        /// on the system bus), which erases for the logged-in user; null
        /// where there is none, and the tools below erase instead.
        std::function<std::unique_ptr<DiskService>(const std::filesystem::path& device)>
            diskService = [](const std::filesystem::path& device) {
                return udisksService(device);
            };
        /// The tools, run by this process, which must then write the device itself.
        std::filesystem::path umount = "/usr/bin/umount";
        std::filesystem::path mount = "/usr/bin/mount";
        std::filesystem::path mkfsExfat = "/usr/sbin/mkfs.exfat";
        std::filesystem::path mkfsFat = "/usr/sbin/mkfs.fat";
        /// This process's view of what is mounted where.
        std::filesystem::path mountTable = "/proc/self/mountinfo";
        /// Folders whose drive is never erased.
        std::vector<std::filesystem::path> protectedFolders = defaultProtectedFolders();
        /// The physical drive that holds a folder; absent when it cannot be told.
        std::function<std::optional<DriveNumber>(const std::filesystem::path&)> driveOf =
            [](const std::filesystem::path& folder) {
                return driveHolding(folder);
            };
    };

    /// The formatter of this machine.
    CardFormatter();
    explicit CardFormatter(Platform platform);

    /// The gate for erasing the card of `result`; never throws. A copy counts
    /// only when its reel folder lies on another drive than the card, and
    /// copies that share a drive count once.
    FormatGate gate(const OffloadResult& result, int minimumCopies) const;

    /// A plan carrying the three values unchanged.
    FormatPlan plan(std::filesystem::path volume, std::string newName, FileSystem fileSystem) const;

    /// `FormatPlan::command` as this formatter's platform would run it.
    std::string command(const FormatPlan& plan) const;

    /// Erases the card, blocking until the tools have ended, and returns their
    /// output with any note on the label, and apart the note that the card
    /// could not be mounted again. Refuses (throws FormatError) unless the
    /// gate is eligible, `confirm` is true, the plan's volume is the gate's
    /// card holding exactly the verified files (scanned again: no file new,
    /// none changed in size or modification time), and the volume checks
    /// pass; a dry run makes every check, runs nothing and returns the
    /// command. Every check comes before anything is unmounted. An erase that
    /// fails after the unmount says also when the card could not be mounted
    /// again, and how to mount it.
    EraseOutcome execute(const FormatPlan& plan, const FormatGate& gate, bool confirm,
                         bool dryRun) const;

private:
    Platform platform_;
};

enum class FormatErrorCase {
    notEligible,
    diskutilFailed,
    notConfirmed,
    notVerifiedCard,
    cardChanged,
    verifiedFileMissing,
    unreadableFolder,
    unsupportedFileSystem,
    toolMissing,
    notMountPoint,
    notBlockDevice,
    partialVolume,
    mountedElsewhere,
    systemDevice,
    deviceNotWritable,
    eraseNotAuthorised,
    diskServiceFailed
};

/// The erase's errors. Each case carries its user-facing text as what();
/// every refusal leaves the card untouched.
class CardFormatter::FormatError : public TypedError<FormatErrorCase> {
public:
    static FormatError notEligible(const std::string& reason);
    /// One line per failed tool (a fallback's failure follows the failure
    /// that led to it).
    static FormatError diskutilFailed(const std::vector<ToolFailure>& failures);
    static FormatError notConfirmed();
    static FormatError notVerifiedCard(const std::filesystem::path& volume,
                                       const std::filesystem::path& verifiedCard);
    static FormatError cardChanged(std::size_t changedFiles);
    static FormatError verifiedFileMissing(const std::filesystem::path& volume,
                                           const std::string& relativePath);
    static FormatError unreadableFolder(const std::string& relativePath);
    /// A file system that cannot be made on Linux (APFS, JHFS+).
    static FormatError unsupportedFileSystem(FileSystem fileSystem);
    static FormatError toolMissing(const std::filesystem::path& tool);
    static FormatError notMountPoint(const std::filesystem::path& path);
    static FormatError notBlockDevice(const std::filesystem::path& path, const std::string& source);
    static FormatError partialVolume(const std::filesystem::path& path, const std::string& device);
    static FormatError mountedElsewhere(const std::filesystem::path& device,
                                        const std::filesystem::path& otherMountPoint);
    static FormatError systemDevice(const std::filesystem::path& device,
                                    const std::filesystem::path& folder);
    static FormatError deviceNotWritable(const std::filesystem::path& device,
                                         const std::string& message);
    /// The user declined the disk service's authorisation (at its unmount or
    /// format).
    static FormatError eraseNotAuthorised();
    /// The same, where the card could not be mounted again after its unmount:
    /// the note says so, and how to mount it.
    static FormatError eraseNotAuthorised(const std::string& notMountedNote);
    static FormatError diskServiceFailed(DiskService::Step step,
                                         const std::filesystem::path& device,
                                         const std::string& message);

    /// This error's text followed by the note that the card is not mounted,
    /// and how to mount it.
    FormatError withNote(const std::string& notMountedNote) const;

private:
    using TypedError::TypedError;
};

/// The personality names of the disk tools the values were first stored for.
template <>
struct EnumTexts<CardFormatter::FileSystem> {
    static constexpr std::array<CaseText, 4> texts{"ExFAT", "MS-DOS FAT32", "APFS", "JHFS+"};
};

} // namespace DITKit
