#pragma once

#include <functional>
#include <optional>
#include <string>

namespace DITKit {

/// Looks up one environment variable; absent when it is not set.
/// Tool locators take one so that tests can give them their own environment.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The process environment.
EnvironmentLookup processEnvironment();

} // namespace DITKit
