#pragma once

#include "DITKit/OffloadRecords/OffloadProgress.h"
#include "DITKit/OffloadRecords/OffloadResult.h"

#include <string>
#include <variant>

namespace brenlo_app {

/// The end of an offload that threw: the error's description text, and
/// whether it was the user's cancel.
struct OffloadFailure {
    std::string message;
    bool cancelled = false;

    friend bool operator==(const OffloadFailure&, const OffloadFailure&) = default;
};

/// What the offload's background task sends its view model: progress, finished
/// (with the result) or failed. Exactly one finished or failed comes last.
using OffloadEvent = std::variant<DITKit::OffloadProgress, DITKit::OffloadResult, OffloadFailure>;

} // namespace brenlo_app
