#pragma once

#include "DITKit/Support/EnumTexts.h"

namespace brenlo_app {

/// The window's modes, in the order of the mode switch.
enum class AppMode { plan, offload, transcode, transcript, sync, recover };

} // namespace brenlo_app

/// The texts shown in the mode switch.
template <>
struct DITKit::EnumTexts<brenlo_app::AppMode> {
    static constexpr std::array<CaseText, 6> texts{"Plan",       "Offload", "Transcode",
                                                   "Transcript", "Sync",    "Recover"};
};
