#include "DITKit/CardFormat/LinuxVolumeErase.h"

#include "DITKit/CardFormat/Drives.h"
#include "DITKit/CardFormat/VolumeLabel.h"
#include "DITKit/Support/ExecutableFile.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/MountTable.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/TextJoin.h"
#include "DITKit/Support/Unicode.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace DITKit {
namespace {

using FileSystem = CardFormatter::FileSystem;
using FormatError = CardFormatter::FormatError;
using ToolFailure = CardFormatter::ToolFailure;

/// The status a shell gives a command that cannot be run.
constexpr int couldNotStart = 127;

/// One finished run of a tool.
struct ToolRun {
    std::string tool;
    bool succeeded = false;
    int status = 0;
    /// Standard output and standard error as one text: empty when it is not
    /// valid UTF-8, without the final line breaks.
    std::string output;

    ToolFailure failure() const { return ToolFailure{tool, status, output}; }
};

std::string withoutFinalLineBreaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

/// Runs a tool with its standard error joined to its standard output; a
/// tool that cannot be started throws, as the runner does.
ToolRun run(const std::filesystem::path& tool, std::vector<std::string> arguments) {
    ProcessRequest request;
    request.executable = tool;
    request.arguments = std::move(arguments);
    request.standardOutput = ProcessOutput::capture();
    request.standardError = ProcessOutput::standardOutput();
    const auto result = runProcess(request);
    return ToolRun{tool.filename().string(), result.succeeded(), result.status,
                   withoutFinalLineBreaks(utf8TextOrEmpty(result.standardOutput))};
}

/// Runs a tool whose failure to start is told like any other failure of it
/// (mounting the new volume, when the card is formatted already).
ToolRun attempt(const std::filesystem::path& tool, std::vector<std::string> arguments) {
    try {
        return run(tool, std::move(arguments));
    } catch (const FileSystemError& error) {
        return ToolRun{tool.filename().string(), false, couldNotStart, error.what()};
    }
}

std::string shellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char character : text) {
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

const std::filesystem::path& formatterTool(FileSystem fileSystem,
                                           const CardFormatter::Platform& platform) {
    return fileSystem == FileSystem::fat32 ? platform.mkfsFat : platform.mkfsExfat;
}

/// The formatter's arguments; the label and the device always come last.
std::vector<std::string> formatArguments(const EraseTarget& target) {
    if (target.fileSystem == FileSystem::fat32) {
        return {"-F", "32", "-n", target.label, target.device.string()};
    }
    return {"-L", target.label, target.device.string()};
}

/// True when `folder` lies on the disk `disk`, judged both by the folder's own
/// file system and by the device its mount was made from.
bool isOnDisk(const std::filesystem::path& folder, DriveNumber disk, const MountTable& mounts) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0 && wholeDisk(status.st_dev) == disk) {
        return true;
    }
    const auto drive = driveHolding(folder, mounts);
    return drive && *drive == disk;
}

void unmount(const EraseTarget& target, const CardFormatter::Platform& platform,
             std::vector<std::string>& outputs) {
    const auto plain = run(platform.umount, {target.mountPoint.string()});
    if (!plain.succeeded) {
        throw FormatError::diskutilFailed({plain.failure()});
    }
    outputs.push_back(plain.output);
}

/// Mounts the device again; on failure, the tool's failure.
struct MountOutcome {
    bool mounted = false;
    std::string output;
    std::vector<ToolFailure> failures;
};

MountOutcome mountAgain(const EraseTarget& target, const CardFormatter::Platform& platform) {
    // A fresh file system has no owner yet; as root it mounts where it was.
    const auto plain =
        attempt(platform.mount, {target.device.string(), target.mountPoint.string()});
    if (plain.succeeded) {
        return {true, plain.output, {}};
    }
    return {false, {}, {plain.failure()}};
}

/// The tools erase as this process: they must be there, and it must be
/// able to write the device.
void requireTools(const EraseTarget& target, const CardFormatter::Platform& platform) {
    for (const auto& tool : {formatterTool(target.fileSystem, platform), platform.umount}) {
        if (!isExecutableFile(tool)) {
            throw FormatError::toolMissing(tool);
        }
    }
    if (::access(target.device.c_str(), W_OK) != 0) {
        throw FormatError::deviceNotWritable(target.device, systemMessage(errno));
    }
}

std::string toolCommandText(const EraseTarget& target, const CardFormatter::Platform& platform) {
    const auto arguments = formatArguments(target);
    std::string text = formatterTool(target.fileSystem, platform).filename().string();
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const bool isValue = index + 2 >= arguments.size();
        text += ' ';
        text += isValue ? shellQuoted(arguments[index]) : arguments[index];
    }
    return text;
}

/// The disk service's name of the file system.
std::string_view serviceType(FileSystem fileSystem) {
    return fileSystem == FileSystem::fat32 ? "vfat" : "exfat";
}

std::string serviceCommandText(const EraseTarget& target) {
    const auto device = shellQuoted(target.device.string());
    return "udisks unmount " + device + "\nudisks format " + device + " " +
           std::string(serviceType(target.fileSystem)) + " label " + shellQuoted(target.label) +
           "\nudisks mount " + device;
}

std::string labelNote(const EraseTarget& target) {
    return "Label \u201c" + target.label + "\u201d used: \u201c" + target.name +
           "\u201d does not fit, as " + std::string(volumeLabelRules(target.fileSystem)) + ".";
}

/// How the user mounts the card by hand: as the disk service would, or as
/// the tools did.
std::string mountAdvice(const EraseTarget& target, bool throughService) {
    const auto device = shellQuoted(target.device.string());
    return "To mount it: " +
           (throughService
                ? "udisksctl mount -b " + device
                : "sudo mount " + device + " " + shellQuoted(target.mountPoint.string())) +
           ", or take the card out and put it back in.";
}

/// That the card is not mounted (`headline`), why, and how to mount it.
std::string notMountedNote(std::string_view headline, const std::string& why,
                           const EraseTarget& target, bool throughService) {
    return std::string(headline) + ":\n" + why + "\n" + mountAdvice(target, throughService);
}

constexpr std::string_view formattedNotMounted = "The card is formatted but not mounted";
constexpr std::string_view notMountedAgain = "The card is not mounted";

std::string toolFailures(const std::vector<ToolFailure>& failures) {
    return joined(failures, "\n", &ToolFailure::description);
}

std::string joinedParts(std::vector<std::string> parts) {
    std::erase(parts, std::string());
    return joined(parts, "\n");
}

/// A step of the disk service that was declined or failed, as the erase's error.
FormatError refusal(const DiskService::StepFailed& failure, const EraseTarget& target) {
    return failure.declined()
               ? FormatError::eraseNotAuthorised()
               : FormatError::diskServiceFailed(failure.step(), target.device, failure.what());
}

/// Why the disk service did not mount the card.
std::string whyNotMounted(const DiskService::StepFailed& failure, const EraseTarget& target) {
    return failure.declined()
               ? std::string("Mounting it was not authorised.")
               : FormatError::diskServiceFailed(failure.step(), target.device, failure.what())
                     .what();
}

CardFormatter::EraseOutcome eraseThroughService(DiskService& service, const EraseTarget& target,
                                                std::vector<std::string> parts) {
    const auto device = target.device.string();
    try {
        service.unmount();
    } catch (const DiskService::StepFailed& failure) {
        throw refusal(failure, target);
    }
    parts.push_back("Unmounted " + device + ".");
    try {
        service.format(serviceType(target.fileSystem), target.label);
    } catch (const DiskService::StepFailed& failure) {
        // Mounted again, as the card may still be whole; where that fails
        // too, the refusal must not leave it for mounted.
        std::optional<std::string> notMounted;
        try {
            service.mount();
        } catch (const DiskService::StepFailed& mountFailure) {
            notMounted =
                notMountedNote(notMountedAgain, whyNotMounted(mountFailure, target), target, true);
        }
        if (!notMounted) {
            throw refusal(failure, target);
        }
        if (failure.declined()) {
            throw FormatError::eraseNotAuthorised(*notMounted);
        }
        throw refusal(failure, target).withNote(*notMounted);
    }
    parts.push_back("Formatted " + device + " as " + std::string(serviceType(target.fileSystem)) +
                    ".");
    try {
        parts.push_back("Mounted " + device + " at " + service.mount().string() + ".");
    } catch (const DiskService::StepFailed& failure) {
        return {joinedParts(parts),
                notMountedNote(formattedNotMounted, whyNotMounted(failure, target), target, true)};
    }
    return {joinedParts(parts), std::nullopt};
}

CardFormatter::EraseOutcome eraseWithTools(const EraseTarget& target,
                                           const CardFormatter::Platform& platform,
                                           std::vector<std::string> parts) {
    requireTools(target, platform);
    unmount(target, platform, parts);

    // From here on the card is not mounted: every way out mounts it again.
    ToolRun format;
    try {
        format = run(formatterTool(target.fileSystem, platform), formatArguments(target));
    } catch (...) {
        mountAgain(target, platform);
        throw;
    }
    if (!format.succeeded) {
        const auto mounted = mountAgain(target, platform);
        const auto error = FormatError::diskutilFailed({format.failure()});
        if (!mounted.mounted) {
            throw error.withNote(
                notMountedNote(notMountedAgain, toolFailures(mounted.failures), target, false));
        }
        throw error;
    }
    parts.push_back(format.output);

    const auto mounted = mountAgain(target, platform);
    if (!mounted.mounted) {
        return {joinedParts(parts),
                notMountedNote(formattedNotMounted, toolFailures(mounted.failures), target, false)};
    }
    parts.push_back(mounted.output);
    return {joinedParts(parts), std::nullopt};
}

} // namespace

EraseTarget resolveEraseTarget(const CardFormatter::FormatPlan& plan,
                               const CardFormatter::Platform& platform) {
    if (plan.fileSystem == FileSystem::apfs || plan.fileSystem == FileSystem::hfs) {
        throw FormatError::unsupportedFileSystem(plan.fileSystem);
    }
    std::error_code error;
    const auto folder = std::filesystem::canonical(plan.volume, error);
    const auto mounts = MountTable::read(platform.mountTable);
    const auto mount = error ? std::nullopt : mounts.mountAt(folder);
    if (!mount) {
        throw FormatError::notMountPoint(plan.volume);
    }
    const auto device = blockDeviceNumber(mount->source);
    if (!device) {
        throw FormatError::notBlockDevice(folder, mount->source);
    }
    if (mount->root != "/") {
        throw FormatError::partialVolume(folder, mount->source);
    }
    const auto node = std::filesystem::weakly_canonical(mount->source, error);
    const auto devicePath = error ? std::filesystem::path(mount->source) : node;
    const auto disk = wholeDisk(*device);
    for (const auto& protectedFolder : platform.protectedFolders) {
        if (isOnDisk(protectedFolder, disk, mounts)) {
            throw FormatError::systemDevice(devicePath, protectedFolder);
        }
    }
    // Unmounting one place would leave the file system live at the other,
    // and a format beneath a live file system corrupts both.
    for (const auto& entry : mounts.entries()) {
        if (entry != *mount && blockDeviceNumber(entry.source) == device) {
            throw FormatError::mountedElsewhere(devicePath, entry.mountPoint);
        }
    }
    return EraseTarget{devicePath, folder, plan.fileSystem, plan.newName, plan.label()};
}

std::string eraseCommandText(const EraseTarget& target, const CardFormatter::Platform& platform) {
    if (platform.diskService(target.device)) {
        return serviceCommandText(target);
    }
    requireTools(target, platform);
    return toolCommandText(target, platform);
}

CardFormatter::EraseOutcome eraseVolume(const EraseTarget& target,
                                        const CardFormatter::Platform& platform) {
    std::vector<std::string> parts;
    if (target.label != target.name) {
        parts.push_back(labelNote(target));
    }
    if (const auto service = platform.diskService(target.device)) {
        return eraseThroughService(*service, target, std::move(parts));
    }
    return eraseWithTools(target, platform, std::move(parts));
}

} // namespace DITKit
