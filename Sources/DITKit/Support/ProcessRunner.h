#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace DITKit {

/// Where one output stream of a child process goes.
class ProcessOutput {
public:
    enum class Kind { discard, capture, file, standardOutput };

    /// The null device.
    static ProcessOutput discard() { return ProcessOutput(Kind::discard, {}); }
    /// A pipe that the runner reads to its end; the bytes land in the result.
    static ProcessOutput capture() { return ProcessOutput(Kind::capture, {}); }
    /// A file, created private to the user or truncated.
    static ProcessOutput file(std::filesystem::path path) {
        return ProcessOutput(Kind::file, std::move(path));
    }
    /// For standard error only: wherever standard output goes (one merged pipe).
    static ProcessOutput standardOutput() { return ProcessOutput(Kind::standardOutput, {}); }

    Kind kind() const noexcept { return kind_; }
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    ProcessOutput(Kind kind, std::filesystem::path path) : kind_(kind), path_(std::move(path)) {}
    Kind kind_;
    std::filesystem::path path_;
};

/// One run of an external tool: an executable path and its arguments, handed
/// to the tool as they are (never through a shell). Standard input is always
/// the null device.
struct ProcessRequest {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    ProcessOutput standardOutput = ProcessOutput::discard();
    ProcessOutput standardError = ProcessOutput::discard();
    /// Polled every `pollInterval` while the child runs; when it answers true
    /// the child gets SIGTERM and the runner waits for it to end.
    std::function<bool()> isCancelled;
    std::chrono::milliseconds pollInterval{100};
};

struct ProcessResult {
    /// The exit status, or the signal number when a signal ended the child.
    int status = 0;
    bool endedBySignal = false;
    /// True when `isCancelled` answered true and the child was sent SIGTERM.
    bool cancelled = false;
    /// What a captured standard output (with a merged standard error) held.
    std::string standardOutput;
    /// What a captured standard error held.
    std::string standardError;

    bool succeeded() const noexcept { return !endedBySignal && status == 0; }
};

/// Starts the child, reads every captured pipe to its end, then waits for it.
/// Every descriptor it opens is close-on-exec, so runs started from several
/// threads never hold each other's pipes open, and the child is reaped on
/// every path, exceptions included. A failure to start the child is thrown
/// as a FileSystemError naming the executable.
ProcessResult runProcess(const ProcessRequest& request);

} // namespace DITKit
