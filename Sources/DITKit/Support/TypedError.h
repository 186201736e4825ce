#pragma once

#include <stdexcept>
#include <string>

namespace DITKit {

/// The shape of every error enumeration of the engine: one case of the
/// area's `Case` enumeration and the user-facing text as what(). An area's
/// error derives from it and makes its cases through named factories, which
/// write the texts:
///
///     enum class ReportErrorCase { drawingFailed };
///     class ReportError : public TypedError<ReportErrorCase> {
///     public:
///         static ReportError drawingFailed(const std::string& detail);
///     private:
///         using TypedError::TypedError;
///     };
template <typename CaseEnum>
class TypedError : public std::runtime_error {
public:
    using Case = CaseEnum;

    Case kind() const noexcept { return case_; }

protected:
    TypedError(Case kind, const std::string& description)
        : std::runtime_error(description), case_(kind) {}

private:
    Case case_;
};

} // namespace DITKit
