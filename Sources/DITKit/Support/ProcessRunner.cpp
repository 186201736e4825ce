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

void check(int code, const std::filesystem::path& executable) {
    if (code != 0) {
        throwSpawnError(code, executable);
    }
}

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
    void duplicate(int source, int target) {
        check(posix_spawn_file_actions_adddup2(&actions_, source, target), executable_);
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
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throwSpawnError(errno, executable);
        }
        return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
    }
};

/// Reaps the child however the run ends; an abandoned child is killed first.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            wait(0);
        }
    }

    void terminate() { ::kill(pid_, SIGTERM); }

    /// Waits (or, with WNOHANG, checks) for the exit; true once reaped.
    bool wait(int options) {
        if (reaped_) {
            return true;
        }
        int status = 0;
        pid_t answer;
        do {
            answer = ::waitpid(pid_, &status, options);
        } while (answer < 0 && errno == EINTR);
        if (answer == pid_ || answer < 0) {
            reaped_ = true;
            status_ = status;
        }
        return reaped_;
    }

    int rawStatus() const { return status_; }

private:
    pid_t pid_;
    bool reaped_ = false;
    int status_ = 0;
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
        file.reset(::open(output.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!file) {
            throw FileSystemError::fromErrno(output.path());
        }
        actions.duplicate(file.get(), target);
        break;
    case ProcessOutput::Kind::standardOutput:
        actions.duplicate(STDOUT_FILENO, target);
        break;
    }
}

} // namespace

ProcessResult runProcess(const ProcessRequest& request) {
    const auto& executable = request.executable;
    if (request.standardOutput.kind() == ProcessOutput::Kind::standardOutput) {
        throw std::invalid_argument("standard output cannot be merged into itself");
    }

    FileActions actions(executable);
    SpawnAttributes attributes(executable);
    actions.openNullDevice(STDIN_FILENO, O_RDONLY);
    Pipe outputPipe, errorPipe;
    FileDescriptor outputFile, errorFile;
    routeOutput(request.standardOutput, STDOUT_FILENO, actions, outputPipe, outputFile, executable);
    routeOutput(request.standardError, STDERR_FILENO, actions, errorPipe, errorFile, executable);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(request.arguments.size() + 1);
    argumentTexts.push_back(executable.string());
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& text : argumentTexts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    check(::posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(), argv.data(),
                        environ),
          executable);
    Child child(pid);

    // Only the child may hold the write ends, or the reads never see the end.
    outputPipe.writeEnd.reset();
    errorPipe.writeEnd.reset();
    outputFile.reset();
    errorFile.reset();

    ProcessResult result;
    auto cancelIfAsked = [&] {
        if (!result.cancelled && request.isCancelled && request.isCancelled()) {
            result.cancelled = true;
            child.terminate();
        }
    };
    const int timeout = request.isCancelled ? static_cast<int>(request.pollInterval.count()) : -1;

    struct Stream {
        FileDescriptor& fd;
        std::string& sink;
    };
    std::array<Stream, 2> streams{Stream{outputPipe.readEnd, result.standardOutput},
                                  Stream{errorPipe.readEnd, result.standardError}};
    std::array<char, 65536> buffer;
    for (;;) {
        std::vector<pollfd> waiting;
        for (auto& stream : streams) {
            if (stream.fd) {
                waiting.push_back(pollfd{stream.fd.get(), POLLIN, 0});
            }
        }
        if (waiting.empty()) {
            break;
        }
        const int ready = ::poll(waiting.data(), waiting.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            throw FileSystemError::fromErrno(executable);
        }
        // A cancelled tool may leave a grandchild holding the pipe open;
        // once the tool itself has ended there is nothing left to wait for.
        if (result.cancelled && child.wait(WNOHANG)) {
            break;
        }
        for (const auto& entry : waiting) {
            if (entry.revents == 0) {
                continue;
            }
            for (auto& stream : streams) {
                if (stream.fd.get() != entry.fd) {
                    continue;
                }
                const ssize_t count = ::read(entry.fd, buffer.data(), buffer.size());
                if (count > 0) {
                    stream.sink.append(buffer.data(), static_cast<std::size_t>(count));
                } else if (count == 0 || errno != EINTR) {
                    stream.fd.reset();
                }
            }
        }
        cancelIfAsked();
    }

    if (request.isCancelled) {
        while (!child.wait(WNOHANG)) {
            cancelIfAsked();
            ::usleep(result.cancelled ? 10000 : static_cast<useconds_t>(timeout) * 1000);
        }
    } else {
        child.wait(0);
    }

    const int status = child.rawStatus();
    if (WIFSIGNALED(status)) {
        result.endedBySignal = true;
        result.status = WTERMSIG(status);
    } else {
        result.status = WEXITSTATUS(status);
    }
    return result;
}

} // namespace DITKit
