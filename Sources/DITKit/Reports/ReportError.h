#pragma once

#include "DITKit/Support/TypedError.h"

#include <string>

namespace DITKit {

enum class ReportErrorCase { drawingFailed };

/// The renderer's own errors (the file system's pass through unchanged).
/// Each case carries its user-facing text as what().
class ReportError : public TypedError<ReportErrorCase> {
public:
    static ReportError drawingFailed(const std::string& detail);

private:
    using TypedError::TypedError;
};

} // namespace DITKit
