#pragma once

#include <set>
#include <string>

namespace DITKit {

/// The system entries that every walk of a card folder skips (the offload's
/// card scan, the sync's folder scan, the clip doctor's), compared exactly
/// (letter case included); a folder of that name is not entered.
const std::set<std::string>& cardSystemEntryNames();

} // namespace DITKit
