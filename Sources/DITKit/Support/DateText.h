#pragma once

#include "DITKit/Support/FileTime.h"

#include <chrono>
#include <string>

namespace DITKit {

/// A moment in time, as the engine stores it (file times keep their nanoseconds).
using Timestamp = std::chrono::system_clock::time_point;

/// "yyyy-MM-dd HH:mm:ss" in the user's time zone (the reports' date form).
std::string localDateTimeText(Timestamp moment);

/// "yyyy-MM-dd" in the user's time zone.
std::string localDateText(Timestamp moment);

/// ISO 8601 internet date-time in UTC without fractional seconds
/// ("2025-05-01T14:03:09Z"), as the hash lists write it.
std::string iso8601Text(Timestamp moment);
/// The same for a file's time, whatever its year.
std::string iso8601Text(FileTime time);

} // namespace DITKit
