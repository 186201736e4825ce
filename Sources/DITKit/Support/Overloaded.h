#pragma once

namespace DITKit {

/// Lambdas joined into one visitor, for std::visit over a variant's cases.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

} // namespace DITKit
