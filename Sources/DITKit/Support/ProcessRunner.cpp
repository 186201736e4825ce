/*
 * Starts an external program with posix_spawn, reads its captured output through pipes and
 * collects its exit status. The ChildProcess constructor turns the request into file actions,
 * signal attributes and an argument vector, and keeps the read ends of the pipes. drain polls
 * those and hands the bytes on, then wait reaps the child; both use cancelIfAsked and reap, which
 * record their outcome in cancelled_ and reaped_. Captured streams must be drained before the
 * wait, because a child blocked on a full pipe does not end.
 */
#include "DITKit/Support/ProcessRunner.h"

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace DITKit {
namespace {

[[noreturn]] void throwSpawnError(int code, const std::filesystem::path& executable) {
    throw FileSystemError(code, executable);
}

// The posix_spawn functions return their error number instead of setting errno, so the result
// itself is the code to report.
void check(int code, const std::filesystem::path& executable) {
    if (code != 0) {
        throwSpawnError(code, executable);
    }
}

// Owns the descriptor and folder changes that the child carries out before it executes the tool,
// in the order they were added. The path for error reports is held by reference, so it must
// outlive this object.
class FileActions {
public:
    explicit FileActions(const std::filesystem::path& executable) : executable_(executable) {
        check(posix_spawn_file_actions_init(&actions_), executable_);
    }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void openNullDevice(int target, int flags) {
        check(posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", flags, 0),
              executable_);
    }
    // The duplicate does not inherit close-on-exec, so `target` stays open in the tool while a
    // close-on-exec `source` vanishes when the tool is executed.
    void duplicate(int source, int target) {
        check(posix_spawn_file_actions_adddup2(&actions_, source, target), executable_);
    }
    // The child changes folder before it executes, so a relative executable path is looked up from
    // `folder`.
    void changeDirectory(const std::filesystem::path& folder) {
        check(posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()), executable_);
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    const std::filesystem::path& executable_;
};

class SpawnAttributes {
public:
    explicit SpawnAttributes(const std::filesystem::path& executable) {
        check(posix_spawnattr_init(&attributes_), executable);
        // The calling thread may block signals or ignore SIGPIPE; the tool
        // must start with a clean slate so that SIGTERM and SIGPIPE work.
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        check(posix_spawnattr_setsigmask(&attributes_, &none), executable);
        check(posix_spawnattr_setsigdefault(&attributes_, &all), executable);
        // The mask and the default set above have no effect unless their flags are set.
        check(
            posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
            executable);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;

    static Pipe open(const std::filesystem::path& executable) {
        int fds[2];
        // pipe2 sets close-on-exec while creating the pipe; a separate fcntl would leave a gap in
        // which another thread's child could inherit the ends.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throwSpawnError(errno, executable);
        }
        return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
    }
};

/// Sets up one output stream of the child; keeps the parent's ends alive.
void routeOutput(const ProcessOutput& output, int target, FileActions& actions, Pipe& pipe,
                 FileDescriptor& file, const std::filesystem::path& executable) {
    switch (output.kind()) {
    case ProcessOutput::Kind::discard:
        actions.openNullDevice(target, O_WRONLY);
        break;
    case ProcessOutput::Kind::capture:
        pipe = Pipe::open(executable);
        actions.duplicate(pipe.writeEnd.get(), target);
        break;
    case ProcessOutput::Kind::file:
        // The parent opens the file, so a relative path counts from the parent's folder even when
        // the tool gets a working directory of its own.
        file.reset(::open(output.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!file) {
            throw FileSystemError::fromErrno(output.path());
        }
        actions.duplicate(file.get(), target);
        break;
    case ProcessOutput::Kind::standardOutput:
        // Descriptor 1 has already been redirected when the child gets to this action, because the
        // constructor routes standard output first. With the calls swapped, errors would go to the
        // parent's standard output.
        actions.duplicate(STDOUT_FILENO, target);
        break;
    }
}

} // namespace

/// The parent's read ends of the captured pipes; closed once each has ended.
struct ChildProcess::Streams {
    FileDescriptor standardOutput;
    FileDescriptor standardError;
};

ChildProcess::ChildProcess(const ProcessRequest& request)
    : executable_(request.executable), isCancelled_(request.isCancelled),
      pollInterval_(request.pollInterval), streams_(std::make_unique<Streams>()) {
    if (request.standardOutput.kind() == ProcessOutput::Kind::standardOutput) {
        throw std::invalid_argument("standard output cannot be merged into itself");
    }

    FileActions actions(executable_);
    SpawnAttributes attributes(executable_);
    actions.openNullDevice(STDIN_FILENO, O_RDONLY);
    if (!request.workingDirectory.empty()) {
        actions.changeDirectory(request.workingDirectory);
    }
    Pipe outputPipe, errorPipe;
    FileDescriptor outputFile, errorFile;
    routeOutput(request.standardOutput, STDOUT_FILENO, actions, outputPipe, outputFile,
                executable_);
    routeOutput(request.standardError, STDERR_FILENO, actions, errorPipe, errorFile, executable_);

    // argv will point into these strings, so the vector must be complete before the pointers are
    // taken and must live until posix_spawn returns. The arguments {"-v"} give the executable
    // path, "-v" and the closing null.
    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(request.arguments.size() + 1);
    argumentTexts.push_back(executable_.string());
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& text : argumentTexts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // If this throws, the destructor does not run, so kill is not called with the initial pid_ of
    // 0, which would signal the whole process group.
    check(::posix_spawn(&pid_, executable_.c_str(), actions.get(), attributes.get(), argv.data(),
                        environ),
          executable_);

    // Only the child may hold the write ends, or the reads never see the end.
    streams_->standardOutput = std::move(outputPipe.readEnd);
    streams_->standardError = std::move(errorPipe.readEnd);
}

ChildProcess::~ChildProcess() {
    // A reaped pid may already belong to another process, so it must not be signalled. SIGKILL
    // cannot be caught, which lets the blocking reap finish.
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
}

// Setting cancelled_ first makes this a one-time step: later calls neither ask again nor send a
// second signal.
void ChildProcess::cancelIfAsked() {
    if (!cancelled_ && isCancelled_ && isCancelled_()) {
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

void ChildProcess::drain(const Reader& standardOutput, const Reader& standardError) {
    struct Stream {
        FileDescriptor& fd;
        const Reader& reader;
    };
    std::array<Stream, 2> streams{Stream{streams_->standardOutput, standardOutput},
                                  Stream{streams_->standardError, standardError}};
    // Without a cancellation poll can sleep until something arrives; with one it must wake up
    // regularly to ask, every 100 ms by default.
    const int timeout = isCancelled_ ? static_cast<int>(pollInterval_.count()) : -1;
    std::array<char, 65536> buffer;
    for (;;) {
        std::vector<pollfd> waiting;
        for (auto& stream : streams) {
            // Streams that were not captured or have ended are left out, so the loop finishes once
            // the list is empty.
            if (stream.fd) {
                waiting.push_back(pollfd{stream.fd.get(), POLLIN, 0});
            }
        }
        if (waiting.empty()) {
            return;
        }
        cancelIfAsked();
        const int ready = ::poll(waiting.data(), waiting.size(), timeout);
        // A signal that interrupts poll is no failure: no entry has events then, and the next
        // round asks the cancellation again.
        if (ready < 0 && errno != EINTR) {
            throw FileSystemError::fromErrno(executable_);
        }
        // A cancelled tool may leave a grandchild holding the pipe open;
        // once the tool itself has ended there is nothing left to wait for.
        if (cancelled_ && reap(false)) {
            return;
        }
        for (const auto& entry : waiting) {
            // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP,
            // and the read then returns 0.
            if (entry.revents == 0) {
                continue;
            }
            for (auto& stream : streams) {
                // `waiting` holds only the open streams, so its positions differ from those in
                // `streams`; the descriptor number links the two.
                if (stream.fd.get() != entry.fd) {
                    continue;
                }
                const ssize_t count = ::read(entry.fd, buffer.data(), buffer.size());
                if (count > 0) {
                    if (stream.reader) {
                        stream.reader(
                            std::string_view(buffer.data(), static_cast<std::size_t>(count)));
                    }
                } else if (count == 0 || errno != EINTR) {
                    // Both the end of the pipe and a read error end this stream; an interrupted
                    // read leaves it open for the next round.
                    stream.fd.reset();
                }
            }
        }
    }
}

ProcessExit ChildProcess::wait() {
    if (isCancelled_) {
        // drain reaps only after a cancellation, so if it did, cancelled_ is already set and the
        // first call here does not signal the old pid.
        for (cancelIfAsked(); !reap(false); cancelIfAsked()) {
            // After SIGTERM the end is expected soon, so the pause drops to 10 ms.
            const auto pause = cancelled_ ? std::chrono::milliseconds(10) : pollInterval_;
            ::usleep(static_cast<useconds_t>(pause.count()) * 1000);
        }
    } else {
        reap(true);
    }
    if (lostStatus_ != 0) {
        throw FileSystemError(lostStatus_, executable_);
    }

    ProcessExit ended;
    ended.cancelled = cancelled_;
    // The raw status packs both cases: a child ended by SIGTERM gives status 15 with endedBySignal
    // set, while exit(3) gives status 3 without it.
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
