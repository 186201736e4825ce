#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Small helpers shared by the test programs.
namespace TestSupport {

/// A fresh folder in the temporary folder, removed with its contents at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

/// Writes `bytes` to `path`, creating missing parent folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

/// The whole content of a file.
std::string readFile(const std::filesystem::path& path);

/// The lines of a tool's output (each ended by a line feed, the last one
/// perhaps not), without their line feeds.
std::vector<std::string> linesOf(const std::string& text);

/// The lines of a file (a fake tool's log), without their line breaks; none
/// when the file does not exist.
std::vector<std::string> readLines(const std::filesystem::path& path);

/// Writes an executable shell script (a fake tool) with the given body after "#!/bin/sh".
void writeScript(const std::filesystem::path& path, std::string_view body);

/// Runs a tool and returns its standard output; fails the test when it does not exit with 0.
std::string runTool(const std::filesystem::path& executable,
                    const std::vector<std::string>& arguments);

/// Runs a tool that may fail; returns its exit status and its standard
/// output followed by its standard error.
std::pair<int, std::string> runToolForStatus(const std::filesystem::path& executable,
                                             const std::vector<std::string>& arguments);

/// Sets an environment variable (or unsets it, for an absent value) until the
/// end of the scope, so one test's setting never reaches the next test.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

/// This process's environment with `variables` ("NAME=value") ahead of its
/// own, as exec and posix_spawn take it. Made before a fork, since after one
/// only exec is safe in the child.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::vector<std::string>& variables);
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    char* const* get() const { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

/// TMPDIR pointed at a fresh, empty folder until the end of the scope, so a
/// test sees which scratch items the engine leaves behind.
class ScratchSpace {
public:
    ScratchSpace();

    const std::filesystem::path& path() const noexcept { return folder_.path(); }
    /// Nothing is left in it.
    bool isEmpty() const;

private:
    TemporaryFolder folder_;
    ScopedEnvironmentVariable tmpdir_;
};

/// Sets the process's time zone (the TZ variable), e.g. "UTC".
void useTimeZone(const char* zone);

/// Builds de_DE.UTF-8 inside `folder` (only C and C.UTF-8 come with the
/// machine) and selects it for the whole C library; false when it cannot be
/// built or selected, a test failure when printf then writes no decimal comma. Call
/// std::setlocale(LC_ALL, "C") when done.
bool selectDecimalCommaLocale(const TemporaryFolder& folder);

/// How long a child process of a test may run before it counts as hung.
/// Generous: the slowest child (an offload under the sanitizers on a loaded
/// machine) ends within seconds, and a hang still shows well before ctest's
/// own limit.
inline constexpr std::chrono::seconds childTimeLimit{120};

/// How a child process of the test ended: its wait status, as waitpid gives
/// it, and the text it handed back.
struct ChildEnd {
    int status = 0;
    std::string answer;
};

/// Runs `work` in a forked child process, for limits and identities that must
/// not stay with the test program, and says how the child ended; an exception
/// in the child comes back as "error: " and its text. A child still running
/// after `timeLimit` is killed, and the test fails saying it hung.
///
/// The work may use the engine's own code and the C library only: a library
/// with threads of its own (pango, fontconfig, GLib, Qt, OpenCV) that the
/// test program used before the fork may have held a lock at that moment,
/// which the child then waits for forever. Such work runs in `inFreshProcess`.
ChildEnd runInChildProcess(const std::function<std::string()>& work,
                           std::chrono::seconds timeLimit = childTimeLimit);

/// `runInChildProcess` for a child that must exit cleanly: the text it hands back.
std::string inChildProcess(const std::function<std::string()>& work);

/// Sets this process's file-size limit to `bytes`: a write beyond it fails
/// with EFBIG, as a full disk fails with ENOSPC. For a child process only.
void limitFileSize(std::size_t bytes);

/// `inChildProcess` with the file-size limit set to `bytes`.
std::string withFileSizeLimit(std::size_t bytes, const std::function<std::string()>& work);

/// `inChildProcess` with the address space held to what the child has
/// mapped already plus `bytes`: an allocation beyond it fails (or, under the
/// sanitizers, ends the child), so a test sees work that would need more.
std::string withMemoryLimit(std::size_t bytes, const std::function<std::string()>& work);

/// Runs the current test again in a fresh process of this test program
/// (spawned, not forked), for work with a library that has threads of its
/// own. That run begins the test with
/// `if (const auto task = TestSupport::freshProcessTask())`, does the task
/// alone and ends in `handBack`. Returns what it handed back; the test fails
/// when the process fails, or hangs (it is killed after `childTimeLimit`).
std::string inFreshProcess(const std::string& task);

/// In a process that `inFreshProcess` started, its task; none in the test
/// program's own run.
std::optional<std::string> freshProcessTask();

/// Hands the text that `work` returns (an exception's as "error: " and its
/// text) back to `inFreshProcess`, and ends this process.
[[noreturn]] void handBack(const std::function<std::string()>& work);

/// What `xmllint --dtdvalid` says of an FCPXML document checked against the
/// elements and attributes the sync export writes, then what is wrong with
/// its timeline (`fcpxmlTimelineErrors`): empty when it is well-formed,
/// valid and its times agree, else the complaints.
std::string fcpxmlValidationErrors(const std::filesystem::path& document);

/// `size` bytes of a repeating, non-trivial pattern.
std::string patternBytes(std::size_t size, unsigned seed = 1);

} // namespace TestSupport
