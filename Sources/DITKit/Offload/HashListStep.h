#pragma once

#include "DITKit/Offload/DestinationDrive.h"
#include "DITKit/OffloadRecords/OffloadResult.h"

namespace DITKit {

/// The end of a run on one destination: its copies put on its drive with
/// one flush, then its hash list, last, so that a list on the drive always
/// means the copies are there too. Never throws: what went wrong is the
/// outcome's problem, and a destination with a problem has no hash list.
DestinationOutcome finishDestination(const DestinationDrive& drive, const OffloadResult& result);

} // namespace DITKit
