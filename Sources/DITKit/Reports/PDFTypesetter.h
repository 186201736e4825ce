#pragma once

#include "DITKit/Reports/ReportLayout.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The PDF drawing layer (cairo and pango): sets a report's paragraphs on US
// Letter pages, 612 × 792 points, in a 516 × 696 text frame at 48 points from
// every edge. Each page holds as many whole lines as fit; a paragraph wider
// than the frame wraps, and one that does not fit carries on on the next page
// (all of it, when it fits on one page).
namespace DITKit {

/// The document's bytes. Throws ReportError when cairo fails.
std::string typesetPDF(const std::vector<ReportLayout::Paragraph>& paragraphs);

/// As above, handing the bytes to `write` as cairo makes them; `write`
/// returns false to refuse them, which fails the drawing.
void typesetPDF(const std::vector<ReportLayout::Paragraph>& paragraphs,
                const std::function<bool(std::string_view)>& write);

} // namespace DITKit
