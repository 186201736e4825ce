/*
 * Decides whether a card may be erased and carries the erase as far as the platform-specific
 * steps. `gate` turns an offload's result into a verdict that also records the card's folder and
 * file list; `execute` later takes that verdict, scans the card again, compares it with the
 * recorded list, and only then resolves the device and erases it. The verdict is thus the sole
 * link between the two calls, since the formatter itself holds nothing but its platform. Finding
 * the device, running tools and talking to the disk service happen in the functions of
 * LinuxVolumeErase. The error factories between them fix each case's wording.
 */
#include "DITKit/CardFormat/CardFormatter.h"

#include "DITKit/CardFormat/LinuxVolumeErase.h"
#include "DITKit/CardFormat/VolumeLabel.h"
#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/Support/TextJoin.h"

#include <algorithm>
#include <map>
#include <set>

namespace DITKit {
namespace {

using FormatError = CardFormatter::FormatError;

// Opens the texts that name an obstacle, so what is appended has to read on from the colon.
const std::string refusal = "Refusing to format: ";

/// The drives, other than the card's own, that hold a complete backup. A
/// copy on the card itself dies with the erase, and copies that share a drive
/// die together, so each drive counts once.
int independentCopies(const OffloadResult& result, const OffloadVerdict& verdict,
                      const CardFormatter::Platform& platform) {
    const auto card = platform.driveOf(result.request.source);
    // Without the card's own drive no copy can be shown to lie elsewhere, so none counts and any
    // minimum of one or more keeps the gate locked.
    if (!card) {
        return 0;
    }
    // A set, because destinations are counted by drive: with the card on drive A and complete
    // copies on B, B again, C and A, it ends as {B, C} and the result is 2.
    std::set<DriveNumber> drives;
    for (const auto& destination : verdict.completeDestinations()) {
        // The lookup is made on the reel's folder, not on the destination's root, as the reel
        // folder may itself lie on another mount. A folder whose drive cannot be told is skipped,
        // not counted.
        const auto drive = platform.driveOf(destination / result.request.reelName);
        if (drive && *drive != *card) {
            drives.insert(*drive);
        }
    }
    return static_cast<int>(drives.size());
}

/// Whether the card's file is still the one that was verified. A file with no
/// recorded modification time (a file system that keeps none) is judged by
/// its size alone.
bool isUnchanged(const MediaFile& now, const MediaFile& verified) {
    // A size difference settles it at once; otherwise the times must be equal, so a file with an
    // older time counts as changed just as a newer one does.
    return now.size == verified.size &&
           (!verified.modificationDate || now.modificationDate == verified.modificationDate);
}

/// The plan must name the folder that the gate was made for, and that folder,
/// scanned again, must hold exactly what was verified: a clip recorded since
/// (the card went back into the camera), a clip rewritten, or another card
/// mounted at the same place holds footage that no backup has.
void requireVerifiedCard(const CardFormatter::FormatPlan& plan,
                         const CardFormatter::FormatGate& gate) {
    std::error_code error;
    // Compares the folders as file system objects, not as text, so a symbolic link or another
    // spelling of the same folder passes. A folder that no longer exists sets `error` and is
    // refused too.
    if (!std::filesystem::equivalent(plan.volume, gate.source, error) || error) {
        throw FormatError::notVerifiedCard(plan.volume, gate.source);
    }
    const auto scan = SourceScanner().scan(plan.volume);
    // A folder that cannot be listed could hide new clips, so the comparison below would prove
    // nothing.
    if (!scan.unreadableFolders.empty()) {
        throw FormatError::unreadableFolder(scan.unreadableFolders.front());
    }
    // The keys are views into the paths of `gate.files`, which the caller's gate keeps alive for
    // the whole check; nothing here may outlive it.
    std::map<std::string_view, const MediaFile*> verified;
    for (const auto& file : gate.files) {
        verified.emplace(file.relativePath, &file);
    }
    std::size_t changed = 0;
    for (const auto& file : scan.files) {
        const auto found = verified.find(file.relativePath);
        if (found == verified.end() || !isUnchanged(file, *found->second)) {
            ++changed;
        } else {
            // Matched files are struck off, so what remains after the loop is exactly what was
            // verified but is no longer on the card.
            verified.erase(found);
        }
    }
    // Tested before the missing files: a renamed clip is both one new path and one missing path,
    // and is reported as a change, which tells the user to offload again.
    if (changed > 0) {
        throw FormatError::cardChanged(changed);
    }
    if (!verified.empty()) {
        // The map is ordered, so the file named is the first missing one by path, whatever order
        // the scan had.
        throw FormatError::verifiedFileMissing(plan.volume, std::string(verified.begin()->first));
    }
}

} // namespace

std::string CardFormatter::ToolFailure::description() const {
    // A run of mkfs.exfat that ends with status 1 reads "mkfs.exfat failed (1): " followed by its
    // output.
    return tool + " failed (" + std::to_string(status) + "): " + output;
}

CardFormatter::FormatError CardFormatter::FormatError::notEligible(const std::string& reason) {
    return FormatError(Case::notEligible, refusal + reason);
}

CardFormatter::FormatError
CardFormatter::FormatError::diskutilFailed(const std::vector<ToolFailure>& failures) {
    // Serves every tool of the erase, a failed umount as well as a failed formatter, with one line
    // or block per failure in the order given.
    return FormatError(Case::diskutilFailed, joined(failures, "\n", &ToolFailure::description));
}

CardFormatter::FormatError CardFormatter::FormatError::notConfirmed() {
    return FormatError(Case::notConfirmed, "Format requires explicit confirmation.");
}

CardFormatter::FormatError
CardFormatter::FormatError::notVerifiedCard(const std::filesystem::path& volume,
                                            const std::filesystem::path& verifiedCard) {
    return FormatError(Case::notVerifiedCard, refusal + volume.string() +
                                                  " is not the card that was verified (" +
                                                  verifiedCard.string() + ").");
}

CardFormatter::FormatError CardFormatter::FormatError::cardChanged(std::size_t changedFiles) {
    return FormatError(Case::cardChanged,
                       "The card changed since the offload: " + std::to_string(changedFiles) +
                           " new or changed file(s) \u2014 offload it again "
                           "before formatting.");
}

CardFormatter::FormatError
CardFormatter::FormatError::verifiedFileMissing(const std::filesystem::path& volume,
                                                const std::string& relativePath) {
    return FormatError(Case::verifiedFileMissing, refusal + volume.string() +
                                                      " no longer holds the verified file " +
                                                      relativePath + ".");
}

CardFormatter::FormatError
CardFormatter::FormatError::unreadableFolder(const std::string& relativePath) {
    return FormatError(Case::unreadableFolder,
                       refusal + "the folder " + relativePath +
                           " on the card cannot be read, so the card cannot be checked against "
                           "the offload.");
}

CardFormatter::FormatError
CardFormatter::FormatError::unsupportedFileSystem(FileSystem fileSystem) {
    return FormatError(Case::unsupportedFileSystem, refusal + std::string(rawValue(fileSystem)) +
                                                        " volumes cannot be made on Linux.");
}

CardFormatter::FormatError
CardFormatter::FormatError::toolMissing(const std::filesystem::path& tool) {
    return FormatError(Case::toolMissing, refusal + tool.string() + " is not installed.");
}

CardFormatter::FormatError
CardFormatter::FormatError::notMountPoint(const std::filesystem::path& path) {
    return FormatError(Case::notMountPoint,
                       refusal + path.string() + " is not the mount point of a volume.");
}

CardFormatter::FormatError
CardFormatter::FormatError::notBlockDevice(const std::filesystem::path& path,
                                           const std::string& source) {
    return FormatError(Case::notBlockDevice,
                       refusal + path.string() + " is not mounted from a disk (" + source + ").");
}

CardFormatter::FormatError
CardFormatter::FormatError::partialVolume(const std::filesystem::path& path,
                                          const std::string& device) {
    return FormatError(Case::partialVolume, refusal + path.string() + " shows only a folder of " +
                                                device + ", not the whole volume.");
}

CardFormatter::FormatError
CardFormatter::FormatError::mountedElsewhere(const std::filesystem::path& device,
                                             const std::filesystem::path& otherMountPoint) {
    return FormatError(Case::mountedElsewhere, refusal + device.string() + " is also mounted at " +
                                                   otherMountPoint.string() + ".");
}

CardFormatter::FormatError
CardFormatter::FormatError::systemDevice(const std::filesystem::path& device,
                                         const std::filesystem::path& folder) {
    return FormatError(Case::systemDevice, refusal + device.string() +
                                               " holds the running system or your home folder (" +
                                               folder.string() + ").");
}

CardFormatter::FormatError
CardFormatter::FormatError::deviceNotWritable(const std::filesystem::path& device,
                                              const std::string& message) {
    return FormatError(Case::deviceNotWritable,
                       refusal + device.string() + " cannot be written (" + message + ").");
}

CardFormatter::FormatError CardFormatter::FormatError::eraseNotAuthorised() {
    // Fits a refusal at the unmount, or one at the format after which the card was mounted again.
    return FormatError(Case::eraseNotAuthorised,
                       "The erase was not authorised: the card was left as it was.");
}

CardFormatter::FormatError
CardFormatter::FormatError::eraseNotAuthorised(const std::string& notMountedNote) {
    // Used when the format was declined after the unmount and mounting again failed: the shorter
    // text would let the user believe that the card is still mounted.
    return FormatError(Case::eraseNotAuthorised,
                       "The erase was not authorised: the card's files were left as they were, "
                       "but it is no longer mounted.\n" +
                           notMountedNote);
}

CardFormatter::FormatError
CardFormatter::FormatError::withNote(const std::string& notMountedNote) const {
    // Keeps the case, so callers that branch on it treat the error alike with or without the note.
    // The text already has its prefix, so only the note is added.
    return FormatError(kind(), std::string(what()) + "\n" + notMountedNote);
}

CardFormatter::FormatError CardFormatter::FormatError::diskServiceFailed(
    DiskService::Step step, const std::filesystem::path& device, const std::string& message) {
    // The step's raw text is the verb of the sentence: a failed format gives "udisks could not
    // format /dev/sdb1: " and the service's message.
    return FormatError(Case::diskServiceFailed, "udisks could not " + std::string(rawValue(step)) +
                                                    " " + device.string() + ": " + message);
}

std::string CardFormatter::FormatPlan::label() const {
    return volumeLabel(newName, fileSystem);
}

std::string CardFormatter::FormatPlan::command() const {
    // A plan knows no platform, so this asks a default formatter, which means this machine's tools
    // and mounts. For another platform, call `command` on the formatter that has it.
    return CardFormatter().command(*this);
}

CardFormatter::CardFormatter() = default;

CardFormatter::CardFormatter(Platform platform) : platform_(std::move(platform)) {}

CardFormatter::FormatGate CardFormatter::gate(const OffloadResult& result,
                                              int minimumCopies) const {
    FormatGate verdict;
    // Source and files are filled in before the first check, so a locked verdict carries them too;
    // `eligible` stays false until the last check has passed.
    verdict.source = result.request.source;
    for (const auto& file : result.files) {
        verdict.files.push_back(file.file);
    }
    // Files in a folder the scan could not open were never copied: the card
    // holds footage no backup has, whatever the copies of the other files say.
    const auto backup = result.verdict();
    // Comes before the check for an empty card: if the only folder could not be opened, no files
    // would be listed, and "holds no files" would hide the real cause.
    if (backup.unreadableFolders > 0) {
        verdict.reason = std::to_string(backup.unreadableFolders) +
                         " folder(s) on the card could not be read \u2014 DO NOT format.";
        return verdict;
    }
    if (backup.fileCount == 0) {
        // An empty card may as well be a reader that shows no card: nothing is erased.
        verdict.reason =
            "The card holds no files \u2014 nothing was copied, so formatting stays locked.";
        return verdict;
    }
    if (backup.failedFiles > 0) {
        verdict.reason = std::to_string(backup.failedFiles) +
                         " file(s) failed verification \u2014 DO NOT format.";
        return verdict;
    }
    // A destination whose hash list is missing, or whose copies were read
    // back from a cache instead of the drive, does not count.
    verdict.verifiedCopies = independentCopies(result, backup, platform_);
    if (verdict.verifiedCopies < minimumCopies) {
        verdict.reason = "Only " + std::to_string(verdict.verifiedCopies) +
                         " copy \u2014 need at least " + std::to_string(minimumCopies) +
                         " verified copies before formatting.";
        return verdict;
    }
    // The only place where a gate becomes eligible; a new condition has to return before this
    // point.
    verdict.eligible = true;
    verdict.reason = "All " + std::to_string(result.files.size()) + " files verified on " +
                     std::to_string(verdict.verifiedCopies) + " drives.";
    return verdict;
}

CardFormatter::FormatPlan CardFormatter::plan(std::filesystem::path volume, std::string newName,
                                              FileSystem fileSystem) const {
    return FormatPlan{std::move(volume), std::move(newName), fileSystem};
}

std::string CardFormatter::command(const FormatPlan& plan) const {
    // The refusal's text takes the place of the command, so a caller cannot tell the two apart by
    // type. Other exceptions pass through. No gate is consulted, so a command may be shown for a
    // card that `execute` would refuse.
    try {
        return eraseCommandText(resolveEraseTarget(plan, platform_), platform_);
    } catch (const FormatError& error) {
        return error.what();
    }
}

CardFormatter::EraseOutcome CardFormatter::execute(const FormatPlan& plan, const FormatGate& gate,
                                                   bool confirm, bool dryRun) const {
    // The cheap checks come first, so a locked or unconfirmed erase never starts a scan. A
    // default-made gate is not eligible and ends here.
    if (!gate.eligible) {
        throw FormatError::notEligible(gate.reason);
    }
    if (!confirm) {
        throw FormatError::notConfirmed();
    }
    // Scans anew on every call, as time may have passed since the gate was made. It precedes the
    // device lookup, so a wrong card is reported as such and not as a mount problem.
    requireVerifiedCard(plan, gate);
    const auto target = resolveEraseTarget(plan, platform_);
    // A dry run has passed the same gate, confirmation, card and volume checks. Where no disk
    // service is available, building the text also checks the tools and write access, so it can
    // still throw.
    if (dryRun) {
        return {eraseCommandText(target, platform_), std::nullopt};
    }
    // The first call here that changes anything on the card; all checks of this function lie above
    // it.
    return eraseVolume(target, platform_);
}

} // namespace DITKit
