#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace DITKit {

/// The udisks2 daemon as the card erase meets it, served on a test's private
/// bus: a manager that knows one block device, and that device's Block and
/// Filesystem interfaces. It records every call and answers as the test
/// says; it formats and mounts nothing.
class FakeUDisks {
public:
    /// One call as the service received it.
    struct Call {
        std::string method;
        /// The parameters as GVariant text: ('exfat', {'label': <'A001'>}).
        std::string parameters;
        /// The caller allowed the service to ask the user for authorisation.
        bool interactive = false;

        friend bool operator==(const Call&, const Call&) = default;
        friend void PrintTo(const Call& call, std::ostream* out) {
            *out << call.method << call.parameters << (call.interactive ? " interactive" : "");
        }
    };

    /// Owns the service's name on the bus at `busAddress` and serves until
    /// it goes; `device` is the one block device it knows, mounted at
    /// `mountPoint` once Mount is called.
    FakeUDisks(const std::string& busAddress, std::filesystem::path device,
               std::filesystem::path mountPoint);
    ~FakeUDisks();
    FakeUDisks(const FakeUDisks&) = delete;
    FakeUDisks& operator=(const FakeUDisks&) = delete;

    /// Whether it serves (it could connect and own the name).
    bool ready() const;

    /// From now on `method` ("Unmount", "Format", "Mount") answers with the
    /// D-Bus error `errorName` and `message`.
    void fail(const std::string& method, const std::string& errorName, const std::string& message);

    /// The calls so far, in order.
    std::vector<Call> calls() const;

    /// The object path of the device's block object.
    static constexpr const char* blockObject = "/org/freedesktop/UDisks2/block_devices/card";

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace DITKit
