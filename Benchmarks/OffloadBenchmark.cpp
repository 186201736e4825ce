// Offload of a generated card (large clips and many small files, 2 GiB in
// all) to two destinations in the temporary folder, against the I/O floor
// measured in the same run on the same files: the source written to both
// destinations with plain reads and writes, then both copies read back with
// O_DIRECT, file by file as the engine works. With xxhash64 the offload is to
// take at most 1.15 times the floor. MD5 and SHA-256 run on a quarter of the
// card (the same mix of files) to keep the disk writes near 12 GiB; their
// throughput is compared with the floor's.
//
// Every measured run starts with the source's pages dropped from the cache,
// so the card is read from the disk as a real card would be.
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/Scratch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

using DITKit::FileDescriptor;
namespace fs = std::filesystem;

constexpr std::size_t mebibyte = 1024 * 1024;
constexpr std::size_t bufferSize = 4 * mebibyte; // the application's copy buffer
constexpr std::size_t directAlignment = 4096;

/// Two parts of one card, each with large clips and 256 KiB files in the
/// same proportion: A holds three quarters, B one quarter of 2 GiB.
struct CardPart {
    std::string folder;
    int clips;
    int smallFiles;
};
constexpr std::size_t clipSize = 480 * mebibyte;
constexpr std::size_t smallFileSize = 256 * 1024;
constexpr CardPart cardParts[]{{"A", 3, 384}, {"B", 1, 128}};

struct Workspace {
    fs::path card;
    fs::path destinations[2];
};
Workspace* workspace = nullptr;

/// Seconds and bytes of each measured run, by name, for the summary.
std::map<std::string, std::pair<double, double>> measured;

void check(bool succeeded, const std::string& what) {
    if (!succeeded) {
        throw std::runtime_error(what);
    }
}

void writeGeneratedFile(const fs::path& path, std::size_t size, unsigned seed) {
    static std::vector<unsigned char> chunk(bufferSize);
    std::uint32_t state = seed * 2654435761u + 1;
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    check(fd.isOpen(), "could not create " + path.string());
    for (std::size_t written = 0; written < size;) {
        for (auto& byte : chunk) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<unsigned char>(state >> 24);
        }
        const std::size_t count = std::min(chunk.size(), size - written);
        check(::write(fd.get(), chunk.data(), count) == static_cast<ssize_t>(count),
              "could not write " + path.string());
        written += count;
    }
    check(::fsync(fd.get()) == 0, "could not sync " + path.string());
}

/// "<prefix><number><extension>", built by appending (GCC 12 warns wrongly
/// about the temporaries of a chain of "+").
std::string numberedName(const char* prefix, int number, const char* extension) {
    std::string name = prefix;
    name += std::to_string(number);
    name += extension;
    return name;
}

void generateCard(const fs::path& card) {
    unsigned seed = 1;
    for (const auto& part : cardParts) {
        fs::create_directories(card / part.folder / "CLIPS");
        fs::create_directories(card / part.folder / "META");
        for (int i = 0; i < part.clips; ++i) {
            writeGeneratedFile(card / part.folder / "CLIPS" / numberedName("C", i, ".mov"),
                               clipSize, seed++);
        }
        for (int i = 0; i < part.smallFiles; ++i) {
            writeGeneratedFile(card / part.folder / "META" / numberedName("M", i, ".xml"),
                               smallFileSize, seed++);
        }
    }
}

/// Starts a run from the same state as every other: no earlier copies, no
/// pending writes, the card's pages out of the cache.
void resetForRun(const fs::path& source) {
    for (const auto& destination : workspace->destinations) {
        fs::remove_all(destination);
        fs::create_directories(destination);
    }
    ::sync();
    for (const auto& file : DITKit::SourceScanner().scan(source).files) {
        FileDescriptor fd(::open((source / file.relativePath).c_str(), O_RDONLY | O_CLOEXEC));
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    }
}

/// The floor: the same reads and writes as the offload, without hashing,
/// scanning, metadata or hash lists.
void copyAndReadBack(const fs::path& source, const std::vector<std::string>& relativePaths) {
    auto* buffer = static_cast<unsigned char*>(std::aligned_alloc(directAlignment, bufferSize));
    for (const auto& relativePath : relativePaths) {
        FileDescriptor input(::open((source / relativePath).c_str(), O_RDONLY | O_CLOEXEC));
        std::vector<FileDescriptor> outputs;
        std::vector<fs::path> copies;
        for (const auto& destination : workspace->destinations) {
            copies.push_back(destination / relativePath);
            fs::create_directories(copies.back().parent_path());
            outputs.emplace_back(
                ::open(copies.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        }
        for (ssize_t count; (count = ::read(input.get(), buffer, bufferSize)) > 0;) {
            for (const auto& output : outputs) {
                check(::write(output.get(), buffer, static_cast<std::size_t>(count)) == count,
                      "floor write failed");
            }
        }
        outputs.clear();
        for (const auto& copy : copies) {
            FileDescriptor direct(::open(copy.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
            check(direct.isOpen(), "no direct I/O for " + copy.string());
            while (::read(direct.get(), buffer, bufferSize) == static_cast<ssize_t>(bufferSize)) {
            }
        }
    }
    std::free(buffer);
}

double bytesOf(const fs::path& source) {
    return static_cast<double>(DITKit::SourceScanner().scan(source).totalBytes());
}

void ioFloor(benchmark::State& state, const fs::path& source, const std::string& name) {
    std::vector<std::string> relativePaths;
    for (const auto& file : DITKit::SourceScanner().scan(source).files) {
        relativePaths.push_back(file.relativePath);
    }
    for (auto _ : state) {
        resetForRun(source);
        const auto start = std::chrono::steady_clock::now();
        copyAndReadBack(source, relativePaths);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(seconds.count());
        measured[name] = {seconds.count(), bytesOf(source)};
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytesOf(source)));
}

void offload(benchmark::State& state, const fs::path& source, DITKit::HashAlgorithm algorithm,
             const std::string& name) {
    const DITKit::OffloadRequest request{
        source, {workspace->destinations[0], workspace->destinations[1]}, algorithm, "A001"};
    for (auto _ : state) {
        resetForRun(source);
        const auto start = std::chrono::steady_clock::now();
        const auto result =
            DITKit::OffloadEngine(bufferSize, [] { return false; }).run(request, {});
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(seconds.count());
        if (!result.allVerified()) {
            state.SkipWithError("the offload did not verify");
        }
        measured[name] = {seconds.count(), bytesOf(source)};
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytesOf(source)));
}

double megabytesPerSecond(const std::string& name) {
    const auto& [seconds, bytes] = measured.at(name);
    return bytes / seconds / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto temporary = DITKit::temporaryDirectory();
    struct statvfs space {};
    const double needed = 7.0 * 1024 * mebibyte; // the card, two copies and some room
    if (::statvfs(temporary.c_str(), &space) != 0 ||
        static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize) < needed) {
        std::fprintf(stderr, "Needs 7 GiB free in %s.\n", temporary.c_str());
        return 1;
    }

    const auto scratch = DITKit::ScratchFolder::create("corvessa-offload-benchmark-");
    Workspace made{scratch.path() / "card",
                   {scratch.path() / "backup 1", scratch.path() / "backup 2"}};
    workspace = &made;
    std::printf("Generating a 2 GiB card in %s ...\n", scratch.path().c_str());
    generateCard(made.card);

    const auto whole = made.card;
    const auto quarter = made.card / "B";
    auto configure = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    configure(benchmark::RegisterBenchmark("Floor/card", ioFloor, whole, std::string("floor")));
    configure(benchmark::RegisterBenchmark("Offload/xxhash64/card", offload, whole,
                                           DITKit::HashAlgorithm::xxhash64,
                                           std::string("xxhash64")));
    configure(benchmark::RegisterBenchmark("Offload/md5/quarter", offload, quarter,
                                           DITKit::HashAlgorithm::md5, std::string("md5")));
    configure(benchmark::RegisterBenchmark("Offload/sha256/quarter", offload, quarter,
                                           DITKit::HashAlgorithm::sha256, std::string("sha256")));
    benchmark::RunSpecifiedBenchmarks();

    if (measured.count("floor") != 0) {
        const double floorSpeed = megabytesPerSecond("floor");
        std::printf("\nfloor     %8.1f MB/s of card data\n", floorSpeed);
        for (const std::string name : {"xxhash64", "md5", "sha256"}) { // NOLINT
            if (measured.count(name) != 0) {
                const double ratio = floorSpeed / megabytesPerSecond(name);
                std::printf("%-9s %8.1f MB/s, %.3f x the floor", name.c_str(),
                            megabytesPerSecond(name), ratio);
                if (name == "xxhash64") {
                    std::printf(" (target at most 1.15: %s)", ratio <= 1.15 ? "met" : "NOT MET");
                }
                std::printf("\n");
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
