#pragma once

#include "DITKit/Support/ProcessRunner.h"

#include <filesystem>
#include <memory>
#include <string>

namespace TestSupport {

/// A D-Bus message bus of a test's own: a dbus-daemon listening in `folder`
/// (a path of letters, digits and "-_/." only, which bus addresses take as
/// they are), letting every connection own any name and call anything, ended
/// with the object. Tests put their fake services on it and point the code under test
/// at its address, so no test meets the machine's own buses.
class PrivateBus {
public:
    explicit PrivateBus(const std::filesystem::path& folder);

    /// The bus's address; empty when the daemon could not start (a test then skips).
    const std::string& address() const { return address_; }

private:
    std::unique_ptr<DITKit::ChildProcess> daemon_;
    std::string address_;
};

} // namespace TestSupport
