/*
 * Builds the drawing error, putting the caller's detail after a fixed prefix.
 */
#include "DITKit/Reports/ReportError.h"

namespace DITKit {

ReportError ReportError::drawingFailed(const std::string& detail) {
    return ReportError(Case::drawingFailed, "Could not draw the PDF document: " + detail);
}

} // namespace DITKit
