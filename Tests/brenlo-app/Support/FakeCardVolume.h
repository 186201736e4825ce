#pragma once

#include "DITKit/CardFormat/CardFormatter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace brenlo_app {

/// A card that the erase accepts without touching any real disk: a folder
/// that a stand-in mount table names as the mount point of a block device
/// node (of a major number reserved for local use, which no driver serves),
/// and fake erase tools that log their calls. Making the node needs root;
/// without it `ready()` is false and a test skips.
///
/// The platform's drive lookup puts the card on a drive of its own and
/// every other folder on the drive of its first folder below `root`, so
/// "root/Shuttle A" and "root/Shuttle B" are two drives and
/// "root/RAID/one" and "root/RAID/two" are one.
class FakeCardVolume {
public:
    /// Lays out the card as `root`/`cardName`.
    explicit FakeCardVolume(const std::filesystem::path& root,
                            const std::string& cardName = "A001");

    bool ready() const { return ready_; }
    const std::filesystem::path& card() const { return card_; }
    const std::filesystem::path& device() const { return device_; }
    const DITKit::CardFormatter::Platform& platform() const { return platform_; }
    DITKit::CardFormatter formatter() const { return DITKit::CardFormatter(platform_); }

    /// The format tool exits with `status` after printing `output`.
    void setFormatOutcome(int status, const std::string& output);
    /// The mount tool exits with `status` after printing `output`.
    void setMountOutcome(int status, const std::string& output);

    /// The tools run so far, one "name arguments" line each.
    std::vector<std::string> calls() const;

    /// The platform's drive lookup alone, for gates on folders that are no
    /// mounted card (the erase then refuses: not a mount point).
    static DITKit::CardFormatter::Platform drivesOnly(const std::filesystem::path& root,
                                                      const std::filesystem::path& card);

private:
    std::filesystem::path tool(const std::string& name, int status, const std::string& body) const;

    std::filesystem::path root_;
    std::filesystem::path card_;
    std::filesystem::path device_;
    bool ready_ = false;
    DITKit::CardFormatter::Platform platform_;
};

} // namespace brenlo_app
