#pragma once

#include "DITKit/CardFormat/DiskService.h"

#include <filesystem>
#include <memory>
#include <string>

// The desktop's disk service on Linux: the udisks2 daemon, reached over
// D-Bus with GLib's GDBus. Every call is built from typed values, never from
// text, and allows interactive authorisation, so polkit may ask the user.
namespace DITKit {

/// The udisks2 daemon's handle on the block device `device`, over the system
/// bus, or over the bus at `busAddress` when one is given (a test's private
/// bus). Null when no bus or no daemon answers, or the daemon does not know
/// the device: the erase then uses the plain tools.
std::unique_ptr<DiskService> udisksService(const std::filesystem::path& device,
                                           const std::string& busAddress = {});

} // namespace DITKit
