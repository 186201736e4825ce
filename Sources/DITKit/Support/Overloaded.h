#pragma once

namespace DITKit {

/// Lambdas joined into one visitor, for std::visit over a variant's cases.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// For compilers without aggregate deduction: clang before 17, as in Debian
// 12's clangd and clang-tidy.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace DITKit
