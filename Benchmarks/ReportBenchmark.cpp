// Rendering an offload report of 10,000 files: the PDF (text layout and
// drawing of every page) and the CSV, with the PDF's pages per second.
#include "DITKit/Reports/Report.h"
#include "DITKit/Reports/ReportRenderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int rowCount = 10000;

// Built on the first call and kept in a static, so both benchmarks render the same report,
// creation time included.
const DITKit::Report& largeReport() {
    static const DITKit::Report report = [] {
        DITKit::Report::Table table{{"File", "Size", "xxhash64", "Status"}, {}};
        for (int row = 0; row < rowCount; ++row) {
            const std::string clip = "A001C" + std::to_string(row) + "_230501_R1AB";
            // The LL factor widens the product: from row 293 on it would overflow a 32-bit int.
            // The hash is one constant for all rows. Status is FAILED where row divides by 97 (0,
            // 97, 194 and so on), 104 rows of the 10,000.
            table.rows.push_back({clip + "/" + clip + ".mxf", DITKit::humanBytes(row * 7340032LL),
                                  "ef46db3751d8e999", row % 97 ? "VERIFIED" : "FAILED"});
        }
        return DITKit::Report("Offload Report", "A001",
                              {{"Reel / Card", "A001"}, {"Camera", "ARRI"}, {"Copies", "3"}},
                              std::move(table), std::chrono::system_clock::now(),
                              DITKit::reportToolTag());
    }();
    return report;
}

/// Pages of a cairo PDF: one "/Type /Page" object each, besides the "/Type /Pages" tree.
std::int64_t pageCount(const std::string& pdf) {
    std::int64_t pages = 0;
    const std::string marker = "/Type /Page";
    for (auto at = pdf.find(marker); at != std::string::npos; at = pdf.find(marker, at + 1)) {
        // The marker is also a prefix of "/Type /Pages", so each hit is compared with one more
        // character and adds 0 if that is the "s". One tree object and three page objects give
        // four hits and a count of 3.
        pages += pdf.compare(at, marker.size() + 1, marker + "s") != 0;
    }
    return pages;
}

void pdf(benchmark::State& state) {
    const DITKit::ReportRenderer renderer;
    std::int64_t pages = 0;
    for (auto _ : state) {
        const auto document = renderer.pdf(largeReport());
        pages = pageCount(document);
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["pages"] = static_cast<double>(pages);
    // The report does not change between iterations, so the last page count times the iterations
    // is the total, which kIsRate divides by the elapsed time.
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages * state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void csv(benchmark::State& state) {
    const DITKit::ReportRenderer renderer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.csv(largeReport()).data());
    }
    state.counters["rows/s"] = benchmark::Counter(
        static_cast<double>(rowCount * state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(csv)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
