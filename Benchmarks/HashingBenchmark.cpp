// Digest throughput on one 4 MiB buffer, the offload's chunk size: our XXH64
// against the reference libxxhash streaming API in the same run (the target
// is at least 0.95 of its throughput), and MD5 and SHA-256 for comparison.
#include "DITKit/Hashing/CryptoHasher.h"
#include "DITKit/Hashing/XXH64Hasher.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Built on the first call and then shared, so each hasher digests the same bytes. The benchmarks
// fetch it before their timed loops, which keeps the generation out of the measurements.
const std::vector<unsigned char>& buffer() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> made(4 * 1024 * 1024);
        std::uint32_t state = 12345;
        for (auto& byte : made) {
            // The unsigned arithmetic wraps modulo 2^32. The top byte is kept because the low bits
            // of such a generator repeat quickly: the lowest one merely alternates.
            state = state * 1664525u + 1013904223u;
            byte = static_cast<unsigned char>(state >> 24);
        }
        return made;
    }();
    return bytes;
}

void ourXXH64(benchmark::State& state) {
    const auto& bytes = buffer();
    for (auto _ : state) {
        DITKit::XXH64Hasher hasher(0);
        hasher.update(bytes.data(), bytes.size());
        // Using the digest keeps the compiler from discarding the hashing as dead code.
        benchmark::DoNotOptimize(hasher.digest());
    }
    // Total bytes over all iterations, so 100 iterations count as 419,430,400. The library turns
    // this into the bytes_per_second counter that ThroughputReporter collects.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The state is allocated once outside the loop and reset for each pass, so allocation is not
// timed.
void referenceXXH64(benchmark::State& state) {
    const auto& bytes = buffer();
    XXH64_state_t* xxState = XXH64_createState();
    for (auto _ : state) {
        XXH64_reset(xxState, 0);
        XXH64_update(xxState, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(XXH64_digest(xxState));
    }
    XXH64_freeState(xxState);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Shared body of md5 and sha256. A fresh hasher per iteration and the finalizeHex call are part of
// the measured time.
void crypto(benchmark::State& state, DITKit::CryptoHasher::Kind kind) {
    const auto& bytes = buffer();
    for (auto _ : state) {
        DITKit::CryptoHasher hasher(kind);
        hasher.update(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(hasher.finalizeHex());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void md5(benchmark::State& state) {
    crypto(state, DITKit::CryptoHasher::Kind::md5);
}
void sha256(benchmark::State& state) {
    crypto(state, DITKit::CryptoHasher::Kind::sha256);
}

BENCHMARK(ourXXH64)->MinTime(1.0);
BENCHMARK(referenceXXH64)->MinTime(1.0);
BENCHMARK(md5)->MinTime(1.0);
BENCHMARK(sha256)->MinTime(1.0);

/// Prints the usual table and keeps each benchmark's throughput for the summary.
class ThroughputReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytesPerSecond;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Runs without a throughput counter are left out of the map, but the base class still
            // prints them.
            if (auto found = run.counters.find("bytes_per_second"); found != run.counters.end()) {
                bytesPerSecond[run.benchmark_name()] = found->second;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ThroughputReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& speeds = reporter.bytesPerSecond;
    for (const auto& [name, speed] : speeds) {
        std::printf("%-28s %8.0f MB/s\n", name.c_str(), speed / 1e6);
    }
    // The key must match the full benchmark name, including the suffix that MinTime(1.0) adds. If
    // the registered time changes or a filter leaves one out, the lookup fails and the comparison
    // is skipped.
    const auto ours = speeds.find("ourXXH64/min_time:1.000");
    const auto reference = speeds.find("referenceXXH64/min_time:1.000");
    if (ours != speeds.end() && reference != speeds.end()) {
        const double ratio = ours->second / reference->second;
        // The verdict uses the unrounded ratio, so 0.9496 prints as 0.950 with NOT MET.
        std::printf("XXH64Hasher / libxxhash XXH64: %.3f (target at least 0.95) %s\n", ratio,
                    ratio >= 0.95 ? "met" : "NOT MET");
    }
    benchmark::Shutdown();
    return 0;
}
