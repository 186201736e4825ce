#include "DITKit/Support/ProcessRunner.h"

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace DITKit {
namespace {

/// What the child does between fork and exec, all of it prepared before the
/// fork: in a program with threads the child may only make calls that are
/// safe in a signal handler until it executes the tool.
struct LaunchPlan {
    const char* executable;
    char* const* arguments;
    /// The descriptors that become the tool's standard input, output and error.
    std::array<int, 3> streams;
    /// Empty: the caller's own.
    const char* workingDirectory;
    pid_t parent;
    /// Where the child reports a failure before the tool runs; close-on-exec,
    /// so a started tool closes it and the parent reads its end.
    int report;
};

/// What the child reports when the tool could not be started.
struct LaunchFailure {
    bool enteringFolder = false;
    int code = 0;
};

[[noreturn]] void reportAndExit(const LaunchPlan& plan, bool enteringFolder) {
    const LaunchFailure failure{enteringFolder, errno};
    [[maybe_unused]] const auto written = ::write(plan.report, &failure, sizeof failure);
    ::_exit(127);
}

/// The child's side of the launch; never returns.
[[noreturn]] void becomeTool(const LaunchPlan& plan) {
    // The caller's handlers and ignored signals are not the tool's; every
    // signal is still blocked (the parent blocked them for the fork), so
    // none reaches a handler of the caller's in here.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &standard, nullptr);
    }
    // A tool of ours must never run on unsupervised: the kernel ends it when
    // the thread that started it ends, however that ends (a killed program
    // included). Ended before this took hold: end now.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != plan.parent) {
        ::_exit(127);
    }
    // Lifted above 0-2 first, so that placing one never overwrites another.
    std::array<int, 3> lifted{};
    for (std::size_t i = 0; i < lifted.size(); ++i) {
        lifted[i] = ::fcntl(plan.streams[i], F_DUPFD_CLOEXEC, 3);
        if (lifted[i] < 0) {
            reportAndExit(plan, false);
        }
    }
    for (std::size_t i = 0; i < lifted.size(); ++i) {
        if (::dup2(lifted[i], static_cast<int>(i)) < 0) {
            reportAndExit(plan, false);
        }
    }
    if (plan.workingDirectory[0] != '\0' && ::chdir(plan.workingDirectory) != 0) {
        reportAndExit(plan, true);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.executable, plan.arguments, environ);
    reportAndExit(plan, false);
}

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;

    static Pipe open(const std::filesystem::path& executable) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw FileSystemError::fromErrno(executable);
        }
        return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
    }
};

FileDescriptor openNullDevice(int flags, const std::filesystem::path& executable) {
    FileDescriptor device(::open("/dev/null", flags | O_CLOEXEC));
    if (!device) {
        throw FileSystemError::fromErrno(executable);
    }
    return device;
}

/// The descriptor one output stream of the child writes to, opened here;
/// a captured stream's read end goes to `readEnd`.
FileDescriptor outputFor(const ProcessOutput& output, FileDescriptor& readEnd,
                         const std::filesystem::path& executable) {
    switch (output.kind()) {
    case ProcessOutput::Kind::discard:
        return openNullDevice(O_WRONLY, executable);
    case ProcessOutput::Kind::capture: {
        auto pipe = Pipe::open(executable);
        readEnd = std::move(pipe.readEnd);
        return std::move(pipe.writeEnd);
    }
    case ProcessOutput::Kind::file: {
        FileDescriptor file(
            ::open(output.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!file) {
            throw FileSystemError::fromErrno(output.path());
        }
        return file;
    }
    case ProcessOutput::Kind::standardOutput:
        break;
    }
    return {}; // merged: the caller hands on standard output's own descriptor
}

/// Blocks every signal of the calling thread while it lives: a child forked
/// meanwhile starts with them blocked, until it has set them to default.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

} // namespace

std::string signalText(int signal) {
    const char* description = ::sigdescr_np(signal);
    return std::to_string(signal) + " (" + (description ? description : "unknown signal") + ")";
}

/// The parent's read ends of the captured pipes, closed once each has ended,
/// and the child's pidfd, which becomes readable when the child has ended.
struct ChildProcess::Descriptors {
    FileDescriptor standardOutput;
    FileDescriptor standardError;
    FileDescriptor ended;
};

ChildProcess::ChildProcess(const ProcessRequest& request)
    : executable_(request.executable), isCancelled_(request.isCancelled),
      pollInterval_(request.pollInterval), descriptors_(std::make_unique<Descriptors>()) {
    if (request.standardOutput.kind() == ProcessOutput::Kind::standardOutput) {
        throw std::invalid_argument("standard output cannot be merged into itself");
    }

    const auto input = openNullDevice(O_RDONLY, executable_);
    const auto output =
        outputFor(request.standardOutput, descriptors_->standardOutput, executable_);
    const auto error = outputFor(request.standardError, descriptors_->standardError, executable_);
    const bool merged = request.standardError.kind() == ProcessOutput::Kind::standardOutput;

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(request.arguments.size() + 1);
    argumentTexts.push_back(executable_.string());
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& text : argumentTexts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    auto report = Pipe::open(executable_);

    const LaunchPlan plan{executable_.c_str(),
                          argv.data(),
                          {input.get(), output.get(), merged ? output.get() : error.get()},
                          request.workingDirectory.c_str(),
                          ::getpid(),
                          report.writeEnd.get()};
    {
        const SignalsBlocked quiet;
        pid_ = ::fork();
        if (pid_ == 0) {
            becomeTool(plan);
        }
    }
    if (pid_ < 0) {
        throw FileSystemError::fromErrno(executable_);
    }
    // Only the child may hold the write ends, or no read would see the end.
    report.writeEnd.reset();

    LaunchFailure failure;
    ssize_t count;
    do {
        count = ::read(report.readEnd.get(), &failure, sizeof failure);
    } while (count < 0 && errno == EINTR);
    if (count == static_cast<ssize_t>(sizeof failure)) {
        reap(true);
        throw FileSystemError(failure.code,
                              failure.enteringFolder ? request.workingDirectory : executable_);
    }

    descriptors_->ended.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    if (!descriptors_->ended) {
        if (errno == ESRCH) {
            // Ended and reaped by the kernel already (SIGCHLD ignored): how
            // it ended cannot be had.
            reaped_ = true;
            lostStatus_ = ECHILD;
            return;
        }
        const int code = errno;
        ::kill(pid_, SIGKILL);
        reap(true);
        throw FileSystemError(code, executable_);
    }
}

ChildProcess::~ChildProcess() {
    // A reaped pid may already belong to another process, so it must not be signalled. SIGKILL
    // cannot be caught, which lets the blocking reap finish.
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
}

void ChildProcess::cancelIfAsked() {
    if (!reaped_ && !cancelled_ && isCancelled_ && isCancelled_()) {
        cancelled_ = true;
        ::kill(pid_, SIGTERM);
    }
}

// Once reaped_ is set, waitpid is not called again and the stored status stands. While the child
// still runs, WNOHANG makes waitpid answer 0, which matches neither branch below, so the result is
// false.
bool ChildProcess::reap(bool block) {
    if (reaped_) {
        return true;
    }
    int status = 0;
    pid_t answer;
    do {
        answer = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (answer < 0 && errno == EINTR);
    if (answer == pid_) {
        reaped_ = true;
        rawStatus_ = status;
    } else if (answer < 0) {
        // Nothing is left to reap, and nothing tells how the child ended.
        reaped_ = true;
        lostStatus_ = errno;
    }
    return reaped_;
}

int ChildProcess::waitTimeout() const {
    return isCancelled_ && !cancelled_ ? static_cast<int>(pollInterval_.count()) : -1;
}

void ChildProcess::drain(const Reader& standardOutput, const Reader& standardError) {
    struct Stream {
        FileDescriptor& fd;
        const Reader& reader;
    };
    std::array<Stream, 2> streams{Stream{descriptors_->standardOutput, standardOutput},
                                  Stream{descriptors_->standardError, standardError}};
    std::array<char, 65536> buffer;
    for (;;) {
        cancelIfAsked();
        std::vector<pollfd> waiting;
        for (auto& stream : streams) {
            if (stream.fd) {
                waiting.push_back(pollfd{stream.fd.get(), POLLIN, 0});
            }
        }
        if (waiting.empty()) {
            return;
        }
        // A cancelled tool may leave a grandchild holding a pipe open; once
        // the tool itself has ended there is nothing left to wait for.
        if (cancelled_ && descriptors_->ended) {
            waiting.push_back(pollfd{descriptors_->ended.get(), POLLIN, 0});
        }
        if (::poll(waiting.data(), waiting.size(), waitTimeout()) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileSystemError::fromErrno(executable_);
        }
        if (cancelled_ && reap(false)) {
            return;
        }
        for (const auto& entry : waiting) {
            for (auto& stream : streams) {
                if (entry.revents == 0 || stream.fd.get() != entry.fd) {
                    continue;
                }
                const ssize_t count = ::read(entry.fd, buffer.data(), buffer.size());
                if (count > 0) {
                    if (stream.reader) {
                        stream.reader(
                            std::string_view(buffer.data(), static_cast<std::size_t>(count)));
                    }
                } else if (count == 0 || errno != EINTR) {
                    stream.fd.reset();
                }
            }
        }
    }
}

ProcessExit ChildProcess::wait() {
    while (!reap(false)) {
        cancelIfAsked();
        pollfd ended{descriptors_->ended.get(), POLLIN, 0};
        if (::poll(&ended, 1, waitTimeout()) < 0 && errno != EINTR) {
            throw FileSystemError::fromErrno(executable_);
        }
    }
    if (lostStatus_ != 0) {
        throw FileSystemError(lostStatus_, executable_);
    }

    ProcessExit ended;
    ended.cancelled = cancelled_;
    if (WIFSIGNALED(rawStatus_)) {
        ended.endedBySignal = true;
        ended.status = WTERMSIG(rawStatus_);
    } else {
        ended.status = WEXITSTATUS(rawStatus_);
    }
    return ended;
}

ProcessResult runProcess(const ProcessRequest& request) {
    ChildProcess child(request);
    ProcessResult result;
    child.drain([&](std::string_view bytes) { result.standardOutput.append(bytes); },
                [&](std::string_view bytes) { result.standardError.append(bytes); });
    // Only the ProcessExit part is assigned, so the output that the readers have collected in
    // `result` stays.
    static_cast<ProcessExit&>(result) = child.wait();
    return result;
}

} // namespace DITKit
