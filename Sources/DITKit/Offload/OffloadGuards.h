#pragma once

#include "DITKit/Offload/DestinationDrive.h"
#include "DITKit/Offload/SourceGuard.h"
#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/OffloadRecords/OffloadRequest.h"

#include <vector>

namespace DITKit {

/// The checks of an offload before it writes anything that could cost a
/// file: each throws its OffloadError.

/// A card file at the top that bears the hash list's name would have its
/// copy replaced by the offload's own list.
void refuseTheCardsOwnHashList(const SourceScanner::ScanResult& scan, const std::string& reelName);

/// Refuses, before anything is created, a destination whose reel folder
/// would be on the card, or that holds a finished offload of this reel;
/// then makes every reel folder, refuses two that are one folder (on a drive
/// that ignores letter case, also two spellings of one path), and takes
/// every reel folder for this run (refused where another run holds one).
/// Returns the destinations' drives in request order, holding their reel
/// folders while they last.
std::vector<DestinationDrive> prepareDestinations(const OffloadRequest& request, SourceGuard& card);

} // namespace DITKit
