/*
 * Gives tests throwaway folders, scoped environment changes, tool runs and child processes whose
 * effects stay out of the test program. Child work takes one of two routes, a fork of this process
 * or a spawned rerun of the current test, and both send their answer through a pipe that
 * awaitChild drains before it reaps the child. The exit status tells whether the answer was
 * written whole; an exception in the work travels as text within the answer. The resource limits
 * are set inside the forked child, ahead of the work.
 */
#include "TestSupport.h"

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "TestSupport/FCPXMLTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

TemporaryFolder::TemporaryFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and path_ is taken from it
    // only afterwards.
    std::string pattern = (DITKit::temporaryDirectory() / "corvessa-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name,
                                                     const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // The old value is copied before the variable changes; an absent one leaves previous_ empty,
    // which tells the destructor to unset rather than restore.
    if (const char* old = std::getenv(name_.c_str())) {
        previous_ = old;
    }
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

// The given variables come first because getenv returns the first match: an inherited entry of the
// same name stays in the list but is hidden.
ChildEnvironment::ChildEnvironment(const std::vector<std::string>& variables)
    : entries_(variables) {
    for (char** each = environ; *each != nullptr; ++each) {
        entries_.emplace_back(*each);
    }
    // Pointers are taken only once entries_ is complete, since a growing vector moves its strings
    // and would leave earlier pointers dangling.
    for (auto& entry : entries_) {
        pointers_.push_back(entry.data());
    }
    // exec and posix_spawn find the end of the list by this null pointer.
    pointers_.push_back(nullptr);
}

// The member order matters: folder_ exists before TMPDIR points at it, and on destruction TMPDIR
// is restored before the folder is removed.
ScratchSpace::ScratchSpace() : tmpdir_("TMPDIR", folder_.path().string()) {}

bool ScratchSpace::isEmpty() const {
    return std::filesystem::is_empty(folder_.path());
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("could not read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    // With "a\n\nb" the feeds are found at 1, 2 and, for want of another, at the size 4, giving
    // "a", "" and "b". A final line feed adds no empty line, and empty text gives none.
    for (std::size_t at = 0; at < text.size();) {
        const auto feed = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, feed - at));
        at = feed + 1;
    }
    return lines;
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
    return std::filesystem::exists(path) ? linesOf(readFile(path)) : std::vector<std::string>{};
}

void writeScript(const std::filesystem::path& path, std::string_view body) {
    writeFile(path, "#!/bin/sh\n" + std::string(body) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

namespace {

DITKit::ProcessResult runCapturing(const std::filesystem::path& executable,
                                   const std::vector<std::string>& arguments) {
    DITKit::ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.standardOutput = DITKit::ProcessOutput::capture();
    request.standardError = DITKit::ProcessOutput::capture();
    return DITKit::runProcess(request);
}

} // namespace

std::string runTool(const std::filesystem::path& executable,
                    const std::vector<std::string>& arguments) {
    const auto result = runCapturing(executable, arguments);
    // The failure is non-fatal, so the caller still gets whatever the tool printed.
    EXPECT_TRUE(result.succeeded())
        << executable << " failed with " << result.status << ": " << result.standardError;
    return result.standardOutput;
}

std::pair<int, std::string> runToolForStatus(const std::filesystem::path& executable,
                                             const std::vector<std::string>& arguments) {
    const auto result = runCapturing(executable, arguments);
    return {result.status, result.standardOutput + result.standardError};
}

void useTimeZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
}

// LOCPATH makes setlocale look in the folder where localedef has just put the locale. The variable
// stays set when this returns, so resetting the locale does not undo it.
bool selectDecimalCommaLocale(const TemporaryFolder& folder) {
    DITKit::ProcessRequest request;
    request.executable = "/usr/bin/localedef";
    request.arguments = {"-i", "de_DE", "-f", "UTF-8", (folder / "de_DE.UTF-8").string()};
    if (!std::filesystem::exists(request.executable) || !DITKit::runProcess(request).succeeded()) {
        return false;
    }
    ::setenv("LOCPATH", folder.path().c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        return false;
    }
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_STREQ(printed, "1,5") << "the locale must really use a decimal comma";
    return true;
}

namespace {

// Where a process that `inFreshProcess` started finds its task and hands its answer back.
constexpr std::string_view freshTaskVariable = "CORVESSA_FRESH_PROCESS_TASK";
// Both sides rely on this number: inFreshProcess places the pipe's write end here and handBack
// writes to it.
constexpr int answerDescriptor = 3;

std::string answerOf(const std::function<std::string()>& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
}

// _exit skips exit handlers and stdio flushing, so a forked child does not print output the parent
// had buffered before the fork. Status 0 means the whole answer was written.
[[noreturn]] void handBackThrough(int descriptor, const std::string& answer) {
    ::_exit(DITKit::writeAll(descriptor, answer.data(), answer.size()) ? 0 : 1);
}

int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Clamped because poll takes a negative timeout as "wait forever": a deadline 5 ms past gives
    // 0, not -5.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

/// Whether `descriptor` became readable before the deadline.
bool readableBefore(int descriptor, std::chrono::steady_clock::time_point deadline) {
    pollfd watched{descriptor, POLLIN, 0};
    int ready = 0;
    // The remaining time is worked out anew after each interruption, so signals cannot stretch the
    // deadline.
    while ((ready = ::poll(&watched, 1, millisecondsUntil(deadline))) < 0 && errno == EINTR) {
    }
    // A closed write end counts as ready too, which lets the caller's read see the end of the
    // stream.
    return ready > 0;
}

/// Reads what the child hands back until it closes its end, then takes its
/// status. A child that has not done both within the time limit is killed,
/// and the test fails saying it hung.
ChildEnd awaitChild(pid_t child, DITKit::FileDescriptor answers, std::chrono::seconds timeLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    // A pidfd becomes readable when the process ends, which allows a wait with a deadline; waitpid
    // has no timeout.
    const DITKit::FileDescriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    ChildEnd end;
    bool hung = false;
    char buffer[4096];
    for (;;) {
        if (!readableBefore(answers.get(), deadline)) {
            hung = true;
            break;
        }
        const ssize_t count = ::read(answers.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        end.answer.append(buffer, static_cast<std::size_t>(count));
    }
    // Closing the pipe is not the same as ending, so the exit is awaited too, against the same
    // deadline and not a second full limit.
    hung = hung || !readableBefore(ended.get(), deadline);
    // Killing comes before waitpid, which would otherwise block on a child that never ends. Until
    // it is reaped the child keeps its process ID, so the signal cannot reach another process.
    if (hung) {
        ::kill(child, SIGKILL);
    }
    ::waitpid(child, &end.status, 0);
    if (hung) {
        ADD_FAILURE() << "the child process hung: killed after " << timeLimit.count() << " s";
    }
    return end;
}

} // namespace

ChildEnd runInChildProcess(const std::function<std::string()>& work,
                           std::chrono::seconds timeLimit) {
    int channel[2];
    // Close-on-exec keeps programs started by the work from inheriting the write end, which would
    // hold the pipe open after the child is done.
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the child process");
    }
    DITKit::FileDescriptor answers(channel[0]);
    DITKit::FileDescriptor answering(channel[1]);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    // handBackThrough does not return, so the child never runs on into the rest of the test.
    if (child == 0) {
        handBackThrough(answering.get(), answerOf(work));
    }
    // The parent must drop its own write end, or its read would never see the end of the stream.
    answering.reset();
    return awaitChild(child, std::move(answers), timeLimit);
}

// An exception in the work does not fail the test here: the child still exits with 0, and the
// caller finds "error: " in the answer.
std::string inChildProcess(const std::function<std::string()>& work) {
    const auto end = runInChildProcess(work);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
        << "the child process failed: status " << end.status;
    return end.answer;
}

void limitFileSize(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
    // The hard limit is lowered as well, so an unprivileged process cannot raise it again.
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::string withFileSizeLimit(std::size_t bytes, const std::function<std::string()>& work) {
    // The answer travels through a pipe, to which the file-size limit does not apply.
    return inChildProcess([&] {
        limitFileSize(bytes);
        return work();
    });
}

std::string withMemoryLimit(std::size_t bytes, const std::function<std::string()>& work) {
    return inChildProcess([&] {
        // The first field of statm: the pages mapped now.
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        // RLIMIT_AS counts the whole address space, so what is already mapped must be added:
        // 50,000 pages of 4,096 bytes make 204,800,000, and the limit is that plus `bytes`.
        const auto mapped =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlimit limit{mapped + bytes, mapped + bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        return work();
    });
}

std::string inFreshProcess(const std::string& task) {
    // The fresh process runs the same test, so without this check a test that missed its task
    // would start processes without end.
    if (freshProcessTask()) {
        throw std::logic_error("a fresh process does its task alone and starts no other");
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The link names the running program itself, whatever the working directory or argv[0].
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<char*> arguments{const_cast<char*>(self.c_str()), filter.data(), nullptr};
    const ChildEnvironment environment({std::string(freshTaskVariable) + "=" + task});

    // Both ends close on exec; only the copy that dup2 makes at answerDescriptor lacks that flag
    // and reaches the new program.
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the fresh process");
    }
    DITKit::FileDescriptor answers(channel[0]);
    DITKit::FileDescriptor answering(channel[1]);
    // The run's own report of its one test would only crowd the test's output.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, answering.get(), answerDescriptor);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failure =
        ::posix_spawn(&child, self.c_str(), &actions, nullptr, arguments.data(), environment.get());
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (failure != 0) {
        throw std::runtime_error("could not start " + self + ": " + std::strerror(failure));
    }
    answering.reset();
    const auto end = awaitChild(child, std::move(answers), childTimeLimit);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
        << "the fresh process failed: status " << end.status;
    return end.answer;
}

std::optional<std::string> freshProcessTask() {
    if (const char* task = std::getenv(std::string(freshTaskVariable).c_str())) {
        return task;
    }
    return std::nullopt;
}

void handBack(const std::function<std::string()>& work) {
    handBackThrough(answerDescriptor, answerOf(work));
}

std::string patternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u; // a plain LCG: varied bytes, reproducible
        // The top byte is used because the low bits of such a generator repeat quickly, the lowest
        // just alternating. Seed 0 starts at state 1, steps to 1015568748 and gives 60 as its
        // first byte.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string fcpxmlValidationErrors(const std::filesystem::path& document) {
    DITKit::ProcessRequest request;
    request.executable = "/usr/bin/xmllint";
    request.arguments = {"--noout", "--dtdvalid", FCPXML_SUBSET_DTD, document.string()};
    request.standardError = DITKit::ProcessOutput::capture();
    const auto result = DITKit::runProcess(request);
    if (!result.succeeded()) {
        // An empty result means valid, so a silent failure needs a text of its own.
        return result.standardError.empty() ? "xmllint failed without a message"
                                            : result.standardError;
    }
    return fcpxmlTimelineErrors(readFile(document));
}

} // namespace TestSupport
