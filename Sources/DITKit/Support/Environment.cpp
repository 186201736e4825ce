/*
 * Wraps `std::getenv` as a lookup that reads the environment anew at each call.
 */
#include "DITKit/Support/Environment.h"

#include <cstdlib>

namespace DITKit {

EnvironmentLookup processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        // A variable set to an empty value is present, not absent.
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

} // namespace DITKit
