#pragma once

#include <string>
#include <string_view>

namespace TestSupport {

/// What an editing system would trip over in an FCPXML timeline that its
/// element declarations cannot say: every time on the format's frame grid;
/// the spine's clips one after another without gap or overlap, summing to
/// the sequence; each clip and connected sound within its asset; each
/// connected sound within its clip. Empty when all hold, else one line per
/// fault.
std::string fcpxmlTimelineErrors(std::string_view document);

} // namespace TestSupport
