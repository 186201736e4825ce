#include "TestSupport.h"

#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "TestSupport/FCPXMLTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (DITKit::temporaryDirectory() / "corvessa-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name,
                                                     const std::optional<std::string>& value)
    : name_(std::move(name)) {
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

std::string inChildProcess(const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) {
        throw std::runtime_error("no pipe for the child process");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string answer;
        try {
            answer = work();
        } catch (const std::exception& error) {
            answer = std::string("error: ") + error.what();
        }
        const char* data = answer.data();
        for (std::size_t left = answer.size(); left > 0;) {
            const ssize_t count = ::write(channel[1], data, left);
            if (count <= 0) {
                ::_exit(1);
            }
            data += count;
            left -= static_cast<std::size_t>(count);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process failed";
    return answer;
}

std::string withFileSizeLimit(std::size_t bytes, const std::function<std::string()>& work) {
    return inChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the child
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return work();
    });
}

std::string withMemoryLimit(std::size_t bytes, const std::function<std::string()>& work) {
    return inChildProcess([&] {
        // The first field of statm: the pages mapped now.
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        const auto mapped =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlimit limit{mapped + bytes, mapped + bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        return work();
    });
}

std::string patternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u; // a plain LCG: varied bytes, reproducible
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
        return result.standardError.empty() ? "xmllint failed without a message"
                                            : result.standardError;
    }
    return fcpxmlTimelineErrors(readFile(document));
}

} // namespace TestSupport
