#pragma once

#include <string>

namespace DITKit {

/// Who runs the program and on which computer: the hash lists' creator block
/// and the reports' operator.
struct UserIdentity {
    /// The account's full name (the first field of its GECOS entry), or the
    /// login name when the account has none.
    std::string fullName;
    std::string loginName;
    /// The computer's name, or empty when it has none.
    std::string hostName;

    static UserIdentity current();
};

} // namespace DITKit
