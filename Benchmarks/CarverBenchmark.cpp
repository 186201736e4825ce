// The card image carver on a generated 1 GiB card image, beside a plain read
// of the same image in the same run, and beside PhotoRec (Debian's testdisk)
// on the same image. The image is random bytes, as the used space of a card
// looks, with clips of every kind the carver knows at sector boundaries:
// complete QuickTime movies, movies whose index was never written, MXF
// clips, finalised and unfinalised WAVE files and a headerless ProRes run.
//
// The carver's scan is to reach at least half the plain read's throughput on
// the cached image, and to find at least as many clips as PhotoRec, each
// complete where PhotoRec's is. The last benchmark prints both lists side by
// side. PhotoRec is the program PHOTOREC_PATH names (scripts/fetch-photorec
// unpacks one and prints its path), else "photorec" on the search path.
#include "DITKit/Recovery/CardCarver.h"
#include "DITKit/Support/FileReader.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Tools/FFmpegLocator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DITKit::CardCarver;

constexpr std::int64_t mebibyte = 1 << 20;
constexpr std::int64_t imageSize = 1024 * mebibyte;
constexpr std::int64_t block = 32 * mebibyte;

struct PlacedClip {
    std::string name;
    std::int64_t offset;
    std::int64_t length;
};

void run(const fs::path& tool, std::vector<std::string> arguments) {
    DITKit::ProcessRequest request;
    request.executable = tool;
    request.arguments = std::move(arguments);
    request.standardError = DITKit::ProcessOutput::capture();
    const auto result = DITKit::runProcess(request);
    if (!result.succeeded()) {
        throw std::runtime_error(tool.string() + " failed: " + result.standardError);
    }
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The clips, made with ffmpeg once into `folder`.
std::map<std::string, std::string> makeClips(const fs::path& folder) {
    const auto ffmpeg = DITKit::FFmpegLocator().ffmpeg();
    if (!ffmpeg) {
        throw std::runtime_error("ffmpeg is needed to make the clips");
    }
    const auto make = [&](const std::string& name, std::vector<std::string> arguments) {
        std::vector<std::string> all{"-nostdin", "-v", "error", "-y"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.push_back((folder / name).string());
        run(*ffmpeg, all);
        return contents(folder / name);
    };
    const std::vector<std::string> picture{"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25"};
    const std::vector<std::string> sound{"-f", "lavfi", "-i", "sine=sample_rate=48000"};
    auto both = picture;
    both.insert(both.end(), sound.begin(), sound.end());
    const auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    std::map<std::string, std::string> clips;
    clips["movie"] =
        make("movie.mov",
             with(both, {"-t", "4", "-c:v", "prores_ks", "-profile:v", "0", "-c:a", "pcm_s16le"}));
    clips["mp4"] =
        make("clip.mp4",
             with(both, {"-t", "4", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}));
    clips["mxf"] = make("clip.mxf", with(picture, {"-t", "4", "-c:v", "mpeg2video", "-f", "mxf"}));
    clips["wave"] = make("sound.wav", with(sound, {"-t", "10", "-c:a", "pcm_s24le", "-bitexact"}));
    const std::string movie = clips["movie"];
    const auto moov = movie.rfind("moov");
    clips["noindex"] = movie.substr(0, moov - 4);
    std::string cut = clips["wave"];
    cut.replace(4, 4, std::string("\x24\0\0\0", 4));
    cut.replace(cut.find("data") + 4, 4, std::string(4, '\0'));
    clips["unfinalised"] = cut;
    const auto mdat = movie.find("mdat");
    clips["orphan"] = movie.substr(mdat + 4, moov - 4 - mdat - 4);
    return clips;
}

/// The image and what was placed in it, made once per run.
struct Card {
    fs::path folder = DITKit::scratchPath("corvessa-carver-benchmark-");
    fs::path image = folder / "card.img";
    std::vector<PlacedClip> placed;

    Card() {
        fs::create_directories(folder);
        const auto clips = makeClips(folder);
        std::ofstream out(image, std::ios::binary);
        std::mt19937_64 random(42);
        std::string chunk(std::size_t(mebibyte), '\0');
        for (std::int64_t written = 0; written < imageSize; written += mebibyte) {
            for (std::size_t at = 0; at < chunk.size(); at += 8) {
                const std::uint64_t value = random();
                std::memcpy(chunk.data() + at, &value, 8);
            }
            out.write(chunk.data(), std::streamsize(chunk.size()));
        }
        out.close();
        const std::vector<std::string> order{"movie",       "noindex", "mxf",   "wave",
                                             "unfinalised", "mp4",     "orphan"};
        std::fstream card(image, std::ios::binary | std::ios::in | std::ios::out);
        std::int64_t offset = 3 * mebibyte + 512;
        for (int round = 0; round < 6; ++round) {
            for (const auto& name : order) {
                const std::string& bytes = clips.at(name);
                card.seekp(offset);
                card.write(bytes.data(), std::streamsize(bytes.size()));
                placed.push_back({name, offset, std::int64_t(bytes.size())});
                // Sector-aligned, with a stretch of old data after each clip.
                offset += (std::int64_t(bytes.size()) / 512 + 1) * 512 + 17 * mebibyte;
            }
        }
    }
    ~Card() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Card& card() {
    static Card instance;
    return instance;
}

void PlainRead(benchmark::State& state) {
    const auto file = DITKit::FileReader::open(card().image);
    std::string buffer(std::size_t(block), '\0');
    for (auto _ : state) {
        for (std::int64_t at = 0; at < file.size(); at += block) {
            benchmark::DoNotOptimize(file.read(at, buffer.data(), buffer.size()));
        }
    }
    state.SetBytesProcessed(state.iterations() * imageSize);
}

void CarverScan(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) {
        found = CardCarver().scan(card().image, {}, {}).size();
    }
    state.SetBytesProcessed(state.iterations() * imageSize);
    state.counters["found"] = double(found);
}

struct Recovered {
    std::int64_t offset;
    std::int64_t length;
    std::string name;
};

/// PhotoRec's files, read from its log: "NAME START-END" in sectors.
std::vector<Recovered> photoRecFiles(const fs::path& log) {
    std::vector<Recovered> files;
    std::ifstream in(log);
    const std::regex line(R"((\S+)\s+(\d+)-(\d+)\s*$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (std::regex_search(text, match, line) &&
            match[1].str().find("/f") != std::string::npos) {
            const auto first = std::stoll(match[2].str());
            const auto last = std::stoll(match[3].str());
            files.push_back(
                {first * 512, (last - first + 1) * 512, fs::path(match[1].str()).filename()});
        }
    }
    return files;
}

void PhotoRec(benchmark::State& state) {
    const char* named = std::getenv("PHOTOREC_PATH");
    const std::string photorec = named ? named : "photorec";
    const fs::path work = card().folder / "photorec";
    std::vector<Recovered> files;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(work);
        fs::create_directories(work);
        state.ResumeTiming();
        // PhotoRec writes its log into the current folder.
        run("/bin/sh", {"-c", "cd '" + work.string() + "' && exec '" + photorec +
                                  "' /log /d out /cmd '" + card().image.string() +
                                  "' partition_none,fileopt,everything,disable,mov,enable,mxf,"
                                  "enable,riff,enable,search >/dev/null 2>&1"});
        state.PauseTiming();
        files = photoRecFiles(work / "photorec.log");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * imageSize);
    state.counters["found"] = double(files.size());

    const auto ours = CardCarver().scan(card().image, {}, {});
    std::printf("\n%-12s %12s %10s | %-34s | %-28s\n", "clip", "offset", "length",
                "carver (kind, length, complete)", "PhotoRec (file, length)");
    int oursComplete = 0;
    int theirsComplete = 0;
    for (const auto& clip : card().placed) {
        std::string mine = "-";
        for (const auto& finding : ours) {
            if (finding.offset == clip.offset) {
                mine = std::string(DITKit::rawValue(finding.kind)).substr(0, 13) + " " +
                       std::to_string(finding.length) + (finding.complete ? " yes" : " no");
                oursComplete += finding.complete && finding.length == clip.length;
            }
        }
        std::string theirs = "-";
        for (const auto& file : files) {
            if (file.offset == clip.offset) {
                theirs = file.name + " " + std::to_string(file.length);
                // PhotoRec rounds to whole sectors.
                theirsComplete += file.length >= clip.length && file.length < clip.length + 512;
            }
        }
        std::printf("%-12s %12lld %10lld | %-34s | %-28s\n", clip.name.c_str(),
                    static_cast<long long>(clip.offset), static_cast<long long>(clip.length),
                    mine.c_str(), theirs.c_str());
    }
    std::printf("carver: %zu findings, %d complete at their clip's length; PhotoRec: %zu files, "
                "%d at their clip's length\n\n",
                ours.size(), oursComplete, files.size(), theirsComplete);
}

} // namespace

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(CarverScan)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PhotoRec)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
