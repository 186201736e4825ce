#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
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
    /// The folder the tool starts in; empty: the caller's own.
    std::filesystem::path workingDirectory;
    /// Asked before every read of a captured stream and at least every
    /// `pollInterval` while the child runs; when it answers true the child
    /// gets SIGTERM and the runner waits for it to end. Output and the
    /// child's end are waited for as events: the interval only bounds how
    /// late a cancel is seen.
    std::function<bool()> isCancelled;
    std::chrono::milliseconds pollInterval{100};
};

/// How a child process ended.
struct ProcessExit {
    /// The exit status, or the signal number when a signal ended the child.
    int status = 0;
    bool endedBySignal = false;
    /// True when `isCancelled` answered true and the child was sent SIGTERM.
    bool cancelled = false;

    bool succeeded() const noexcept { return !endedBySignal && status == 0; }
};

/// A signal's number and the C library's name for it, as error texts quote
/// it: "9 (Killed)".
std::string signalText(int signal);

struct ProcessResult : ProcessExit {
    /// What a captured standard output (with a merged standard error) held.
    std::string standardOutput;
    /// What a captured standard error held.
    std::string standardError;
};

/// A started child process, for callers that read its output while it runs
/// (a progress stream) or wait for it while polling their cancellation: the
/// start, the reading and the wait of `runProcess` as three steps.
///
/// Every descriptor it opens is close-on-exec, so children started from
/// several threads never hold each other's pipes open. A child that is not
/// waited for is killed (SIGKILL) and reaped when its owner goes, exceptions
/// included; and the kernel kills it (SIGKILL) when the thread that started
/// it ends, so that no tool outlives a program that was killed. A child is
/// therefore started, read and waited for on one thread.
class ChildProcess {
public:
    /// Takes each piece of a captured stream as it arrives.
    using Reader = std::function<void(std::string_view bytes)>;

    /// Starts the child. Throws FileSystemError naming the executable when it
    /// cannot be started, the working directory when the child cannot enter
    /// it, or the file when a file output cannot be opened.
    explicit ChildProcess(const ProcessRequest& request);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Reads the captured streams until each has ended, handing every piece
    /// to its reader as soon as it arrives (a stream without a reader is read
    /// and dropped, so the child never stalls on a full pipe). The
    /// cancellation is asked before every read; once the child is cancelled,
    /// this returns as soon as the child has ended, even while a grandchild
    /// still holds a pipe open.
    void drain(const Reader& standardOutput = {}, const Reader& standardError = {});

    /// Waits for the child to end, returning as soon as it has, and asking
    /// the cancellation every `pollInterval` meanwhile. Throws
    /// FileSystemError naming the executable when the exit status cannot be
    /// had (ECHILD when SIGCHLD is ignored and the kernel reaped the child
    /// itself): a lost status is never a success.
    ProcessExit wait();

    pid_t pid() const noexcept { return pid_; }

private:
    struct Descriptors;

    /// Sends SIGTERM when the cancellation answers true for the first time.
    void cancelIfAsked();
    /// Reaps the child if it has ended (or, blocking, once it ends); true once reaped.
    bool reap(bool block);
    /// How long a wait may block before the cancellation is asked again
    /// (forever when there is none to ask, or the child was already told to end).
    int waitTimeout() const;

    std::filesystem::path executable_;
    std::function<bool()> isCancelled_;
    std::chrono::milliseconds pollInterval_;
    std::unique_ptr<Descriptors> descriptors_;
    pid_t pid_ = 0;
    bool reaped_ = false;
    /// The errno of a failed waitpid; the status is then unknown.
    int lostStatus_ = 0;
    int rawStatus_ = 0;
    bool cancelled_ = false;
};

/// Starts the child, reads every captured stream to its end, then waits for
/// it (ChildProcess's three steps). Throws as they do.
ProcessResult runProcess(const ProcessRequest& request);

} // namespace DITKit
