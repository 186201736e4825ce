#pragma once

#include <stdexcept>
#include <string>

namespace DITKit {

/// The renderer's own errors (the file system's pass through unchanged).
/// Each case carries its user-facing text as what().
class ReportError : public std::runtime_error {
public:
    enum class Case { drawingFailed };

    /// "Could not draw the PDF document: <detail>"
    static ReportError drawingFailed(const std::string& detail);

    Case kind() const noexcept { return case_; }

private:
    ReportError(Case kind, const std::string& description)
        : std::runtime_error(description), case_(kind) {}
    Case case_;
};

} // namespace DITKit
