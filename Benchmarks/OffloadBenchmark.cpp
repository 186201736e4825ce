// The offload against what it competes with, on the same generated cards,
// in the temporary folder, to two destinations:
//
// - ours: the engine (hashing, read-back from the drive, flushes, hash lists);
// - pipelined floor: the reads and writes the engine does, without hashing
//   or hash lists: the source read once into both copies, the copy of the
//   next file overlapping the O_DIRECT read-backs of the one before (one
//   thread per destination), then one flush per destination;
// - serial floor: the same reads and writes file by file as the engine once
//   did them (source once, both copies, then each copy read back with
//   O_DIRECT), without hashing, flushes or hash lists;
// - batched floor: the source read once and both copies written, then one
//   flush, the copies' pages dropped, and both read back with readahead;
// - peer: what a careful user types: `cp -a` to both destinations, `sync`,
//   the pages dropped, then `xxhsum` (or `md5sum`) of the source and both
//   copies.
//
// Each round runs every contender once, in turn, each starting from the
// same state: no copies, nothing dirty, the card's pages out of the cache,
// so the card is read from the disk as a real card would be. The summary
// gives the median of the per-round ratios. Ours runs in a fresh process of
// its own (this program started again), so that its peak memory is its own.
//
// Cards: a camera card of three long clips and 2,000 files of 1 to 507 KiB
// (4 GiB; CORVESSA_BENCH_SCALE=0.25 makes it a quarter), and cards of 1,000,
// 10,000 and 100,000 files of 4 KiB (CORVESSA_BENCH_MAX_FILES leaves out the
// larger ones). CORVESSA_BENCH_ROUNDS sets the rounds (3). Goals: xxhash64 at most 0.8 x the peer
// and 1.15 x the pipelined floor; MD5 at most 0.8 x its peer; 100,000 small files at most 1.0 x
// the peer, with the time per file flat from 1,000 to 100,000 and peak memory under 60 MB.
#include "DITKit/Offload/OffloadEngine.h"
#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/Scratch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using DITKit::FileDescriptor;
namespace fs = std::filesystem;

constexpr std::size_t mebibyte = 1024 * 1024;
constexpr std::size_t bufferSize = 4 * mebibyte; // the application's copy buffer
constexpr std::size_t directAlignment = 4096;

void check(bool succeeded, const std::string& what) {
    if (!succeeded) {
        throw std::runtime_error(what);
    }
}

double environmentNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atof(text) : fallback;
}

void writeGeneratedFile(const fs::path& path, std::size_t size, unsigned seed) {
    static std::vector<unsigned char> chunk(bufferSize);
    std::uint32_t state = seed * 2654435761u + 1;
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    check(fd.isOpen(), "could not create " + path.string());
    for (std::size_t written = 0; written < size;) {
        const std::size_t count = std::min(chunk.size(), size - written);
        for (std::size_t index = 0; index < count; ++index) {
            state = state * 1664525u + 1013904223u;
            chunk[index] = static_cast<unsigned char>(state >> 24);
        }
        check(::write(fd.get(), chunk.data(), count) == static_cast<ssize_t>(count),
              "could not write " + path.string());
        written += count;
    }
}

/// "<prefix><number><extension>", built by appending (GCC 12 warns wrongly
/// about the temporaries of a chain of "+").
std::string numberedName(const char* prefix, int number, const char* extension) {
    std::string name = prefix;
    name += std::to_string(number);
    name += extension;
    return name;
}

/// Three long clips and 2,000 files of 1 to 507 KiB, 4 GiB in all at scale 1.
void generateCameraCard(const fs::path& card, double scale) {
    fs::create_directories(card / "CLIPS");
    fs::create_directories(card / "META");
    unsigned seed = 1;
    const auto clipSize = static_cast<std::size_t>(1228.8 * scale * mebibyte);
    for (int index = 0; index < 3; ++index) {
        writeGeneratedFile(card / "CLIPS" / numberedName("C", index, ".mov"), clipSize, seed++);
    }
    const int smallFiles = std::max(1, static_cast<int>(2000 * scale));
    for (int index = 0; index < smallFiles; ++index) {
        const std::size_t size = (1 + static_cast<std::size_t>(index * 37 % 507)) * 1024;
        writeGeneratedFile(card / "META" / numberedName("M", index, ".xml"), size, seed++);
    }
}

/// `count` files of 4 KiB, 1,000 to a folder like the frames of image sequences.
void generateSmallFiles(const fs::path& card, int count) {
    for (int index = 0; index < count; ++index) {
        const auto folder = card / numberedName("SEQ", index / 1000, "");
        if (index % 1000 == 0) {
            fs::create_directories(folder);
        }
        writeGeneratedFile(folder / numberedName("F", index, ".dpx"), 4096,
                           static_cast<unsigned>(index) + 7);
    }
}

struct Card {
    std::string name;
    fs::path source;
    std::vector<std::string> files;
    double bytes = 0;
};

struct Workspace {
    fs::path destinations[2];
};
Workspace* workspace = nullptr;

/// Seconds of each run, by contender and card, in round order; and our peaks.
std::map<std::string, std::vector<double>> seconds;
std::map<std::string, long> peakKilobytes;

void dropPages(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

/// Every run starts from the same state: no earlier copies, nothing dirty,
/// the card's pages out of the cache.
void resetForRun(const Card& card) {
    for (const auto& destination : workspace->destinations) {
        fs::remove_all(destination);
        fs::create_directories(destination);
    }
    ::sync();
    for (const auto& file : card.files) {
        dropPages(card.source / file);
    }
}

void readWhole(int fd, unsigned char* buffer) {
    while (::read(fd, buffer, bufferSize) > 0) {
    }
}

/// Reads the card's file once and writes it to both destinations; returns
/// the copies' paths.
std::vector<fs::path> copyToBoth(const Card& card, const std::string& relativePath,
                                 unsigned char* buffer) {
    FileDescriptor input(::open((card.source / relativePath).c_str(), O_RDONLY | O_CLOEXEC));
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
    return copies;
}

/// A buffer for direct reads.
struct AlignedBuffer {
    AlignedBuffer()
        : bytes(static_cast<unsigned char*>(std::aligned_alloc(directAlignment, bufferSize))) {}
    ~AlignedBuffer() { std::free(bytes); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    unsigned char* bytes;
};

void readBackDirect(const fs::path& copy, unsigned char* buffer) {
    FileDescriptor direct(::open(copy.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    check(direct.isOpen(), "no direct I/O for " + copy.string());
    readWhole(direct.get(), buffer);
}

void serialFloor(const Card& card) {
    AlignedBuffer buffer;
    for (const auto& relativePath : card.files) {
        for (const auto& copy : copyToBoth(card, relativePath, buffer.bytes)) {
            readBackDirect(copy, buffer.bytes);
        }
    }
}

void pipelinedFloor(const Card& card) {
    std::vector<unsigned char> buffer(bufferSize);
    AlignedBuffer readBuffers[2];
    std::vector<std::future<void>> readBacks;
    for (const auto& relativePath : card.files) {
        const auto copies = copyToBoth(card, relativePath, buffer.data());
        for (auto& readBack : readBacks) {
            readBack.get();
        }
        readBacks.clear();
        for (std::size_t k = 0; k < copies.size(); ++k) {
            readBacks.push_back(
                std::async(std::launch::async, readBackDirect, copies[k], readBuffers[k].bytes));
        }
    }
    for (auto& readBack : readBacks) {
        readBack.get();
    }
    for (const auto& destination : workspace->destinations) {
        FileDescriptor folder(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        check(::syncfs(folder.get()) == 0, "syncfs failed");
    }
}

void batchedFloor(const Card& card) {
    std::vector<unsigned char> buffer(bufferSize);
    for (const auto& relativePath : card.files) {
        copyToBoth(card, relativePath, buffer.data());
    }
    ::sync();
    for (const auto& destination : workspace->destinations) {
        for (const auto& relativePath : card.files) {
            dropPages(destination / relativePath);
        }
    }
    for (const auto& destination : workspace->destinations) {
        for (const auto& relativePath : card.files) {
            FileDescriptor copy(::open((destination / relativePath).c_str(), O_RDONLY | O_CLOEXEC));
            ::posix_fadvise(copy.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            readWhole(copy.get(), buffer.data());
        }
    }
}

int runShell(const std::string& script) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string quoted(const fs::path& path) {
    std::string text = "'";
    for (const char character : path.string()) {
        text += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return text + "'";
}

/// cp -a to both, sync, drop the copies' pages, then the digest tool over
/// the source and both copies.
void peer(const Card& card, const std::string& digestTool) {
    const auto& [first, second] = workspace->destinations;
    check(runShell("cp -a " + quoted(card.source) + "/. " + quoted(first) + " && cp -a " +
                   quoted(card.source) + "/. " + quoted(second) + " && sync") == 0,
          "cp failed");
    for (const auto& destination : workspace->destinations) {
        for (const auto& relativePath : card.files) {
            dropPages(destination / relativePath);
        }
    }
    for (const auto& folder : {card.source, first, second}) {
        check(runShell("cd " + quoted(folder) + " && find . -type f -print0 | xargs -0 " +
                       digestTool + " > /dev/null") == 0,
              digestTool + " failed");
    }
}

constexpr const char* offloadOnce = "--offload-once";

/// The peak of this process's own memory, as the kernel counts it for its
/// address space (not the rusage figure, which keeps the peak of the process
/// it was started from).
long ownPeakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

/// What this program does when started as `offloadOnce SOURCE DESTINATION
/// DESTINATION ALGORITHM PEAKFILE`: one offload, its verdict as the exit
/// status, its peak memory in kilobytes into PEAKFILE.
int offloadOnceMain(char** argv) {
    const auto algorithm = DITKit::fromRawValue<DITKit::HashAlgorithm>(argv[5]);
    check(algorithm.has_value(), "unknown algorithm");
    const DITKit::OffloadRequest request{argv[2], {argv[3], argv[4]}, *algorithm, "A001"};
    try {
        const auto result =
            DITKit::OffloadEngine(bufferSize, [] { return false; }).run(request, {});
        std::ofstream(argv[6]) << ownPeakKilobytes();
        return result.verdict().verified() ? 0 : 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "offload failed: %s\n", error.what());
        return 1;
    }
}

/// The engine in a fresh process: a forked child would count the pages of
/// this program (its cards' lists, its timings) in its peak.
double ours(const Card& card, DITKit::HashAlgorithm algorithm, const std::string& key) {
    std::vector<std::string> arguments{
        "offload-benchmark",
        offloadOnce,
        card.source.string(),
        workspace->destinations[0].string(),
        workspace->destinations[1].string(),
        std::string(DITKit::rawValue(algorithm)),
        (workspace->destinations[0].parent_path() / "peak").string()};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    check(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) == 0,
          "could not start the offload");
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the offload did not verify");
    long peak = 0;
    std::ifstream(workspace->destinations[0].parent_path() / "peak") >> peak;
    peakKilobytes[key] = std::max(peakKilobytes[key], peak);
    return elapsed.count();
}

using Contender = std::function<double(const Card&)>;

void measure(benchmark::State& state, const Card* card, Contender contender, std::string key) {
    for (auto _ : state) {
        resetForRun(*card);
        const double elapsed = contender(*card);
        state.SetIterationTime(elapsed);
        seconds[key].push_back(elapsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(card->bytes));
}

double timed(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

Card listed(std::string name, fs::path source) {
    Card card{std::move(name), std::move(source), {}, 0};
    for (const auto& file : DITKit::SourceScanner().scan(card.source).files) {
        card.files.push_back(file.relativePath);
        card.bytes += static_cast<double>(file.size);
    }
    return card;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// The median over the rounds of ours / theirs.
double medianRatio(const std::string& oursKey, const std::string& theirKey) {
    const auto& a = seconds.at(oursKey);
    const auto& b = seconds.at(theirKey);
    std::vector<double> ratios;
    for (std::size_t round = 0; round < std::min(a.size(), b.size()); ++round) {
        ratios.push_back(a[round] / b[round]);
    }
    return median(ratios);
}

void printRatio(const std::string& oursKey, const std::string& theirKey, const char* label,
                double goal) {
    if (seconds.count(oursKey) == 0 || seconds.count(theirKey) == 0) {
        return;
    }
    const double ratio = medianRatio(oursKey, theirKey);
    std::printf("  %-44s %6.2f x  (goal at most %.2f: %s)\n", label, ratio, goal,
                ratio <= goal ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::string(argv[1]) == offloadOnce) {
        return offloadOnceMain(argv);
    }
    benchmark::Initialize(&argc, argv);
    const double scale = environmentNumber("CORVESSA_BENCH_SCALE", 1.0);
    const int rounds = std::max(1, static_cast<int>(environmentNumber("CORVESSA_BENCH_ROUNDS", 3)));
    const auto temporary = DITKit::temporaryDirectory();
    struct statvfs space {};
    const double needed = (12.5 * scale + 2) * 1024 * mebibyte; // the card and two copies
    if (::statvfs(temporary.c_str(), &space) != 0 ||
        static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize) < needed) {
        std::fprintf(stderr, "Needs %.1f GiB free in %s.\n", needed / (1024.0 * mebibyte),
                     temporary.c_str());
        return 1;
    }

    const auto scratch = DITKit::ScratchFolder::create("corvessa-offload-benchmark-");
    Workspace made{{scratch.path() / "backup 1", scratch.path() / "backup 2"}};
    workspace = &made;
    std::printf("Generating the cards in %s ...\n", scratch.path().c_str());
    generateCameraCard(scratch.path() / "camera", scale);
    std::vector<Card> cards{listed("camera", scratch.path() / "camera")};
    const double maxFiles = environmentNumber("CORVESSA_BENCH_MAX_FILES", 100000);
    for (const int count : {1000, 10000, 100000}) {
        if (count > maxFiles) {
            continue;
        }
        const auto name = std::to_string(count) + " files";
        generateSmallFiles(scratch.path() / name, count);
        cards.push_back(listed(name, scratch.path() / name));
    }
    ::sync();

    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    const auto add = [&](const Card& card, const std::string& contender, Contender run) {
        const std::string key = contender + "/" + card.name;
        configure(benchmark::RegisterBenchmark(key.c_str(), measure, &card, run, key));
    };
    const auto oursWith = [](DITKit::HashAlgorithm algorithm, std::string key) -> Contender {
        return [algorithm, key](const Card& card) {
            return ours(card, algorithm, key);
        };
    };
    for (int round = 0; round < rounds; ++round) {
        const Card& camera = cards[0];
        add(camera, "ours xxhash64", oursWith(DITKit::HashAlgorithm::xxhash64, "camera"));
        add(camera, "pipelined floor",
            [](const Card& card) { return timed([&] { pipelinedFloor(card); }); });
        add(camera, "batched floor",
            [](const Card& card) { return timed([&] { batchedFloor(card); }); });
        add(camera, "peer cp + xxhsum",
            [](const Card& card) { return timed([&] { peer(card, "xxhsum -H1"); }); });
        add(camera, "serial floor",
            [](const Card& card) { return timed([&] { serialFloor(card); }); });
        add(camera, "ours md5", oursWith(DITKit::HashAlgorithm::md5, "camera md5"));
        add(camera, "peer cp + md5sum",
            [](const Card& card) { return timed([&] { peer(card, "md5sum"); }); });
        for (std::size_t index = 1; index < cards.size(); ++index) {
            add(cards[index], "ours xxhash64",
                oursWith(DITKit::HashAlgorithm::xxhash64, cards[index].name));
            add(cards[index], "peer cp + xxhsum",
                [](const Card& card) { return timed([&] { peer(card, "xxhsum -H1"); }); });
        }
    }
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nMedians of the per-round ratios over %d round(s):\n", rounds);
    printRatio("ours xxhash64/camera", "peer cp + xxhsum/camera", "camera card, xxhash64 / peer",
               0.8);
    printRatio("ours xxhash64/camera", "pipelined floor/camera",
               "camera card, xxhash64 / pipelined floor", 1.15);
    printRatio("ours md5/camera", "peer cp + md5sum/camera", "camera card, md5 / peer", 0.8);
    printRatio("ours xxhash64/100000 files", "peer cp + xxhsum/100000 files",
               "100,000 files of 4 KiB / peer", 1.0);
    std::printf("\nMedian seconds, and ours per file and at its peak:\n");
    for (const auto& card : cards) {
        for (const std::string contender :
             {"ours xxhash64", "ours md5", "pipelined floor", "batched floor", "serial floor",
              "peer cp + xxhsum", "peer cp + md5sum"}) {
            const auto key = contender + "/" + card.name;
            if (seconds.count(key) == 0) {
                continue;
            }
            const double time = median(seconds.at(key));
            std::printf("  %-14s %-18s %8.2f s  %7.3f ms/file  %8.1f MB/s", card.name.c_str(),
                        contender.c_str(), time,
                        time * 1000 / static_cast<double>(card.files.size()),
                        card.bytes / time / 1e6);
            const auto peakKey = contender == "ours md5" ? card.name + " md5" : card.name;
            if (contender.rfind("ours", 0) == 0 && peakKilobytes.count(peakKey) != 0) {
                std::printf("  peak %.1f MB",
                            static_cast<double>(peakKilobytes.at(peakKey)) / 1024);
            }
            std::printf("\n");
        }
    }
    std::printf("  (peak memory goal for 100,000 files: under 60 MB)\n");
    benchmark::Shutdown();
    return 0;
}
