/*
 * Runs whole transcodes and checks what they leave on disk, what progress they report and which
 * error they throw. Some tests use the real ffmpeg on generated clips; others replace ffmpeg and
 * ffprobe with small shell scripts, so that exit codes, signals, timing and progress text can be
 * chosen exactly. The fixture gives each test its own folder and points TMPDIR into it, which lets
 * a test prove that no scratch file stays behind. Failed and cancelled runs must also leave no
 * output, and the cancel tests check that no child process remains.
 */
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Transcode/TranscodeError.h"
#include "DITKit/Transcode/Transcoder.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <map>
#include <set>
#include <sys/wait.h>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

/// A test folder with a private temporary folder, so the scratch logs can be counted.
class TranscoderTest : public ::testing::Test {
protected:
    // Declared first because the other paths are built from it, and so destroyed last, after the
    // environment variable that points into it.
    TestSupport::TemporaryFolder root;
    fs::path scratch = root / "tmp";
    // Optional so that it can be set in SetUp, once the folder it names exists.
    std::optional<TestSupport::ScopedEnvironmentVariable> tmpdir;
    // Maps a variable name such as FFMPEG_PATH to the script that plays the tool. Erasing an entry
    // makes that tool impossible to find.
    std::map<std::string, std::string> tools;

    void SetUp() override {
        fs::create_directories(scratch);
        tmpdir.emplace("TMPDIR", scratch.string());
    }

    /// A transcoder that finds only the tools in `tools` (by variable name).
    Transcoder fakeTranscoder(std::function<bool()> isCancelled = {}) {
        // The empty folder list matters: without it, a tool missing from the map could be found on
        // the machine and the test would run the real one. The lookup refers to the fixture, so
        // the transcoder must not outlive it.
        return Transcoder(FFmpegLocator(
                              [this](const std::string& name) -> std::optional<std::string> {
                                  const auto found = tools.find(name);
                                  if (found == tools.end()) {
                                      return std::nullopt;
                                  }
                                  return found->second;
                              },
                              {}),
                          std::move(isCancelled));
    }

    /// A fake tool named by its variable: a shell script with the given body.
    void fakeTool(const std::string& variable, const std::string& body) {
        // The path depends on the variable alone, so a second call for the same variable puts a
        // new script in the place of the old one. The loops over cases rely on this.
        const auto path = root / "tools" / variable;
        TestSupport::writeScript(path, body);
        tools[variable] = path.string();
    }

    TranscodeRequest requestFor(const fs::path& input, const TranscodePreset& preset,
                                std::optional<LUT> lut = std::nullopt,
                                std::optional<int> scale = std::nullopt) {
        // The output folder is only named here, not created; making it is part of what a run does.
        return {input, root / "out", preset, std::move(lut), scale};
    }

    std::vector<fs::path> scratchItems() const {
        std::vector<fs::path> items;
        for (const auto& entry : fs::directory_iterator(scratch)) {
            items.push_back(entry.path());
        }
        return items;
    }

    /// The text of the TranscodeError that `work` throws.
    template <typename Work>
    std::string transcodeErrorOf(Work work) {
        // Just this error type is caught. Another exception passes through and fails the test
        // under its own message, so a wrong error type is not mistaken for a wrong text.
        try {
            work();
        } catch (const TranscodeError& error) {
            return error.what();
        }
        // Returning normally is a failure too, recorded here because the empty text alone would
        // say little in the comparison that follows.
        ADD_FAILURE() << "no TranscodeError";
        return {};
    }
};

/// No child of this process is left, reaped or not.
void expectNoChildren() {
    // Cleared first, so that the ECHILD checked below comes from this call. waitpid returns 0 for
    // a child that still runs and its process id for one that ended but was not collected; -1 with
    // ECHILD means there is neither. WNOHANG keeps a leftover child from blocking the test.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

/// A 2×2×2 cube LUT that maps every colour to one.
std::string solidCube(const char* rgb) {
    std::string cube = "LUT_3D_SIZE 2\n";
    // A cube of size 2 has 2 * 2 * 2 = 8 entries, one line each.
    for (int i = 0; i < 8; ++i) {
        cube += std::string(rgb) + "\n";
    }
    return cube;
}

/// The first pixel of the first frame, as 8-bit RGB.
std::array<int, 3> firstPixel(const fs::path& clip) {
    // Raw rgb24 output has no header, so the first three bytes are the red, green and blue of the
    // top left pixel.
    const auto bytes = TestSupport::runTool(TestSupport::testFFmpeg(),
                                            {"-v", "error", "-i", clip.string(), "-frames:v", "1",
                                             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (bytes.size() < 3) {
        ADD_FAILURE() << "no frame in " << clip;
        return {};
    }
    // Going through unsigned char keeps bright values positive: where char is signed, byte 255
    // would otherwise become -1.
    return {static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
            static_cast<unsigned char>(bytes[2])};
}

} // namespace

TEST_F(TranscoderTest, EveryPresetWritesItsCodecProfilePixelFormatAndContainer) {
    // Three microphones, each on a stream of its own: every one is kept.
    const auto clip = root / "cards" / "clip.mxf.mov";
    TestSupport::makeClip(clip, {.timecode = "10:00:00:00", .audioStreams = 3});
    const std::vector<std::string> pcm{"codec_name=pcm_s16le", "profile=unknown"};
    struct Case {
        TranscodePreset preset;
        std::vector<std::string> video;
        std::vector<std::string> audio;
        std::string brand;
    };
    // The lists hold the lines ffprobe prints for one stream. Audio streams have no pixel format,
    // hence two lines instead of three. The brand is four characters long, so the two spaces after
    // qt belong to it.
    const Case cases[]{
        {TranscodePreset::proResProxy,
         {"codec_name=prores", "profile=Proxy", "pix_fmt=yuv422p10le"},
         pcm,
         "qt  "},
        {TranscodePreset::proRes422,
         {"codec_name=prores", "profile=Standard", "pix_fmt=yuv422p10le"},
         pcm,
         "qt  "},
        {TranscodePreset::proRes422HQ,
         {"codec_name=prores", "profile=HQ", "pix_fmt=yuv422p10le"},
         pcm,
         "qt  "},
        {TranscodePreset::dnxhrLB,
         {"codec_name=dnxhd", "profile=DNXHR LB", "pix_fmt=yuv422p"},
         pcm,
         "qt  "},
        {TranscodePreset::dnxhrHQ,
         {"codec_name=dnxhd", "profile=DNXHR HQ", "pix_fmt=yuv422p"},
         pcm,
         "qt  "},
        {TranscodePreset::h264Review,
         {"codec_name=h264", "profile=High", "pix_fmt=yuv420p"},
         {"codec_name=aac", "profile=LC"},
         "isom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset.id);
        auto request = requestFor(clip, c.preset);
        // Several levels that do not exist yet, so the run has to create the parents as well. A
        // folder per preset also keeps the names free, as five of the presets end in the same
        // container.
        request.outputDirectory = root / "out" / c.preset.id / "nested";
        std::vector<TranscodeProgress> reports;
        const auto result =
            Transcoder().run(request, [&](const TranscodeProgress& p) { reports.push_back(p); });

        EXPECT_EQ(result.outputURL, request.outputURL());
        EXPECT_EQ(result.outputURL.filename(), "clip.mxf." + c.preset.container);
        // Encoders work in whole frames and audio packets, so the length is compared with a
        // tolerance.
        EXPECT_NEAR(result.durationSeconds, 1.0, 0.05);
        EXPECT_LE(result.startedAt, result.finishedAt);
        // Stops here when nothing was reported, because the checks below read the last report.
        ASSERT_FALSE(reports.empty());
        EXPECT_GT(reports.back().fractionComplete, 0.9);
        EXPECT_LE(reports.back().fractionComplete, 1.0);
        EXPECT_DOUBLE_EQ(reports.back().totalSeconds, result.durationSeconds);

        // ffprobe lists the streams one after another, so the expected lines are the video's, then
        // the audio's three times, then the timecode track's. For a ProRes preset that makes 3 + 3
        // * 2 + 2 = 11 lines.
        auto streams = c.video;
        for (int sound = 0; sound < 3; ++sound) {
            streams.insert(streams.end(), c.audio.begin(), c.audio.end());
        }
        // The timecode track, as before the streams were mapped.
        streams.insert(streams.end(), {"codec_name=unknown", "profile=unknown"});
        EXPECT_EQ(TestSupport::probeEntries(result.outputURL, "stream=codec_name,profile,pix_fmt"),
                  streams);
        EXPECT_EQ(TestSupport::probeEntries(result.outputURL, "stream_tags=timecode").front(),
                  "TAG:timecode=10:00:00:00");
        EXPECT_EQ(TestSupport::probeEntries(result.outputURL, "format_tags=major_brand"),
                  std::vector<std::string>{"TAG:major_brand=" + c.brand});
        EXPECT_TRUE(scratchItems().empty());
    }
}

TEST_F(TranscoderTest, ATakenNameIsNeverOverwritten) {
    const auto clip = root / "clip.mov";
    TestSupport::makeClip(clip);
    const auto request = requestFor(clip, TranscodePreset::proResProxy);
    const auto first = Transcoder().run(request, [](const TranscodeProgress&) {});
    // Kept from before the second run, so that a change to the first file shows up even if its
    // name and size stay the same.
    const auto firstBytes = TestSupport::readFile(first.outputURL);

    // The same request again: the planned name is now taken, so the run must move on to "clip
    // 2.mov".
    const auto second = Transcoder().run(request, [](const TranscodeProgress&) {});
    EXPECT_EQ(second.outputURL, root / "out" / "clip 2.mov");
    EXPECT_EQ(TestSupport::readFile(first.outputURL), firstBytes);
    EXPECT_FALSE(TestSupport::probeEntries(second.outputURL, "format=duration").empty());

    // A clip transcoded into its own folder under its own name leaves itself alone.
    const auto clipBytes = TestSupport::readFile(clip);
    // Input folder and output folder are the same and the container is mov, so the planned output
    // is the input itself. Overwriting it would destroy the source while it is being read.
    const TranscodeRequest own{clip, root.path(), TranscodePreset::proResProxy, std::nullopt,
                               std::nullopt};
    EXPECT_EQ(Transcoder().run(own, [](const TranscodeProgress&) {}).outputURL,
              root / "clip 2.mov");
    EXPECT_EQ(TestSupport::readFile(clip), clipBytes);
}

TEST_F(TranscoderTest, LUTPathsWithFilterGraphCharactersAreTheFileApplied) {
    const auto clip = root / "clip.mov";
    TestSupport::makeClip(clip, {.seconds = 0.25, .audio = false});
    const auto red = solidCube("1 0 0");
    const auto green = solidCube("0 1 0");
    // Each name holds a character with a meaning in a filter graph or an option value, or spaces
    // at the ends that would be trimmed. The folder name adds more of them to every path.
    const char* names[]{"Director's Cut.cube", "10:30 look.cube", "one, two.cube", "[graded].cube",
                        "back\\slash.cube",    "semi;colon.cube", " spaced .cube"};
    const auto folder = root / "luts: a,b [c] 'd'";
    for (const auto* name : names) {
        SCOPED_TRACE(name);
        TestSupport::writeFile(folder / name, red);
        // Where a path quoted for the graph alone would lead ffmpeg.
        TestSupport::writeFile(folder / "Director\\s Cut.cube", green);
        const auto result = Transcoder().run(
            requestFor(clip, TranscodePreset::proRes422HQ, LUT(folder / name), 160),
            [](const TranscodeProgress&) {});
        // Red shows that the intended LUT was applied; the decoy would give green, and no LUT at
        // all the clip's own colours. The limits are loose because the colours pass through a YUV
        // format and a lossy codec.
        const auto pixel = firstPixel(result.outputURL);
        EXPECT_GT(pixel[0], 200);
        EXPECT_LT(pixel[1], 60);
        EXPECT_LT(pixel[2], 60);
        // The 160 limits the longer edge. The clip is 4:3, so the height follows as 120.
        EXPECT_EQ(TestSupport::probeEntries(result.outputURL, "stream=width,height"),
                  (std::vector<std::string>{"width=160", "height=120"}));
    }
}

TEST_F(TranscoderTest, TheFakeToolGetsTheArgumentsAndNoInput) {
    const auto clip = root / "A001.mov";
    TestSupport::writeFile(clip, "not really a clip");
    // The script writes its arguments one per line for the comparison below. It exits with 7
    // unless its standard input is /dev/null, since an ffmpeg with a real input could wait for
    // keys or swallow them. Then it prints two progress blocks, the first with a time that is not
    // yet known.
    fakeTool("FFMPEG_PATH",
             "printf '%s\\n' \"$@\" > '" + (root / "arguments").string() +
                 "'\n"
                 "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ] || exit 7\n"
                 "printf 'out_time_us=N/A\\nprogress=continue\\n'\n"
                 "printf 'out_time_us=2000000\\nfps=25\\nspeed=2x\\nprogress=end\\n'\n");
    fakeTool("FFPROBE_PATH", "echo 4.0");
    const auto request = requestFor(clip, TranscodePreset::h264Review, std::nullopt, 1280);
    std::vector<TranscodeProgress> reports;
    const auto result =
        fakeTranscoder().run(request, [&](const TranscodeProgress& p) { reports.push_back(p); });

    std::string expected;
    // Built with the output path the run reported, so the command that was really started is
    // checked against the one the argument tests pin down.
    for (const auto& argument : Transcoder::arguments(request, result.outputURL)) {
        expected += argument + "\n";
    }
    EXPECT_EQ(TestSupport::readFile(root / "arguments"), expected);
    ASSERT_EQ(reports.size(), 2u);
    // An unknown time counts as 0 seconds, and frame rate and speed stay empty when the block does
    // not mention them.
    EXPECT_EQ(reports[0], (TranscodeProgress{0, 0, 4, std::nullopt, std::nullopt}));
    // 2000000 microseconds are 2 of the 4 seconds, so the fraction is 0.5.
    EXPECT_EQ(reports[1], (TranscodeProgress{0.5, 2, 4, 25.0, "2x"}));
    EXPECT_DOUBLE_EQ(result.durationSeconds, 4);
    EXPECT_TRUE(scratchItems().empty());
}

TEST_F(TranscoderTest, AFailureCarriesTheLastEightNonEmptyLinesOfTheLogAndLeavesNoOutput) {
    const auto clip = root / "A001.mov";
    TestSupport::writeFile(clip, "clip");
    fakeTool("FFPROBE_PATH", "echo 1");
    // Each fake ffmpeg first writes part of its output file.
    const std::string partial = "for last; do :; done; echo partial > \"$last\"\n";
    // The first script writes 20 errors with a blank line after each; without the blanks, the last
    // eight are 13 to 20. A last line without a line break still counts. Exit code 255 is an
    // ordinary failure, not a signal. With an empty log, the exit text keeps its colon and line
    // break, while the signal text ends without them.
    const std::pair<std::string, std::string> cases[]{
        {"i=1; while [ $i -le 20 ]; do echo \"error $i\" >&2; echo >&2; i=$((i+1)); done; exit 3",
         "ffmpeg failed (3):\nerror 13\nerror 14\nerror 15\nerror 16\nerror 17\nerror 18\n"
         "error 19\nerror 20"},
        {"echo one >&2; printf 'two' >&2; exit 1", "ffmpeg failed (1):\none\ntwo"},
        {"printf '\\n\\n\\n' >&2; exit 1", "ffmpeg failed (1):\n"},
        {"exit 255", "ffmpeg failed (255):\n"},
        {"kill -9 $$", "ffmpeg was ended by signal 9 (Killed)"},
        {"echo 'Conversion failed!' >&2; kill -TERM $$",
         "ffmpeg was ended by signal 15 (Terminated):\nConversion failed!"},
    };
    for (const auto& [script, text] : cases) {
        SCOPED_TRACE(script);
        fakeTool("FFMPEG_PATH", partial + script);
        EXPECT_EQ(transcodeErrorOf([&] {
                      fakeTranscoder().run(requestFor(clip, TranscodePreset::proRes422),
                                           [](const TranscodeProgress&) {});
                  }),
                  text);
        EXPECT_FALSE(fs::exists(root / "out" / "A001.mov")) << "a failed clip leaves no daily";
        EXPECT_TRUE(scratchItems().empty());
    }
}

TEST_F(TranscoderTest, ARealFailureLeavesNoFile) {
    // DNxHR refuses a picture this small, after ffmpeg has opened its output.
    const auto clip = root / "tiny.mov";
    TestSupport::makeClip(clip, {.width = 64, .height = 48});
    const auto text = transcodeErrorOf([&] {
        Transcoder().run(requestFor(clip, TranscodePreset::dnxhrLB),
                         [](const TranscodeProgress&) {});
    });
    // Tests the beginning of the text only, as the exit code and the log lines depend on the
    // installed ffmpeg.
    EXPECT_EQ(text.rfind("ffmpeg failed (", 0), 0u) << text;
    // The folder itself may stay, but it must be empty: is_empty would throw if it did not exist.
    EXPECT_TRUE(fs::is_empty(root / "out"));
    EXPECT_TRUE(scratchItems().empty());
}

TEST_F(TranscoderTest, TwoRunsOfOneNameAtOnceWriteTwoFiles) {
    // Two windows transcode clips of the same name into one folder at once:
    // each ffmpeg waits before it writes, so both names are chosen before
    // either file has a byte.
    const auto clip = root / "A001.mov";
    TestSupport::writeFile(clip, "clip");
    fakeTool("FFPROBE_PATH", "echo 1");
    // The script writes its own process id, which differs between two scripts running at once, so
    // the contents tell which run wrote which file.
    fakeTool("FFMPEG_PATH", "for last; do :; done; sleep 0.3; echo \"$$\" > \"$last\"\n"
                            "printf 'progress=end\\n'");
    const auto request = requestFor(clip, TranscodePreset::proRes422);
    // The async policy forces a thread of its own; with the default one the call could be put off
    // until get() and the runs would follow each other. Both threads just read the fixture's
    // tools, which must not change until they are done.
    auto first = std::async(std::launch::async, [&] {
        return fakeTranscoder().run(request, [](const TranscodeProgress&) {}).outputURL;
    });
    auto second = std::async(std::launch::async, [&] {
        return fakeTranscoder().run(request, [](const TranscodeProgress&) {}).outputURL;
    });
    const auto one = first.get();
    const auto other = second.get();
    // Compared as a set, because either run may get the plain name.
    EXPECT_EQ((std::set<fs::path>{one, other}),
              (std::set<fs::path>{root / "out" / "A001.mov", root / "out" / "A001 2.mov"}));
    EXPECT_NE(TestSupport::readFile(one), TestSupport::readFile(other))
        << "each file holds its own run's output";
}

TEST_F(TranscoderTest, TheDurationIsProbedWhileFfmpegRuns) {
    // This ffprobe answers only once ffmpeg has started (it gives up after
    // two seconds): a probe run before ffmpeg would find no duration.
    const auto clip = root / "A001.mov";
    TestSupport::writeFile(clip, "clip");
    const auto started = (root / "started").string();
    // Waits for the marker file in up to 100 steps of 0.02 seconds. When it gives up it prints
    // nothing, so the duration would be missing and the checks below would fail rather than hang.
    fakeTool("FFPROBE_PATH", "i=0; while [ ! -e '" + started +
                                 "' ] && [ $i -lt 100 ]; do sleep 0.02; i=$((i+1)); done\n"
                                 "[ -e '" +
                                 started + "' ] && echo 4");
    // The marker comes before any progress, so the probe can answer while the first block is on
    // its way.
    fakeTool("FFMPEG_PATH", "touch '" + started +
                                "'\nprintf 'out_time_us=2000000\\nprogress=continue\\n'\n"
                                "printf 'out_time_us=4000000\\nprogress=end\\n'");
    std::vector<double> fractions;
    const auto result = fakeTranscoder().run(
        requestFor(clip, TranscodePreset::proRes422),
        [&](const TranscodeProgress& p) { fractions.push_back(p.fractionComplete); });
    EXPECT_DOUBLE_EQ(result.durationSeconds, 4);
    // 2 of 4 seconds and 4 of 4. A first value of 0 would mean that the block was reported before
    // the duration was known.
    EXPECT_EQ(fractions, (std::vector<double>{0.5, 1}));
    expectNoChildren();
}

TEST_F(TranscoderTest, ACancelStopsTheToolRemovesItsOutputAndTheLog) {
    const auto clip = root / "A001.mov";
    TestSupport::writeFile(clip, "clip");
    fakeTool("FFPROBE_PATH", "echo 10");
    // Writes its output file, one progress block, then hangs until stopped.
    fakeTool("FFMPEG_PATH", "for last; do :; done; echo partial > \"$last\"\n"
                            "printf 'out_time_us=1000000\\nprogress=continue\\n'\n"
                            "exec sleep 60");
    // The second round uses the same output name, and its cancel flag is set before the run
    // starts. No block may be reported then, although the script prints one.
    for (const bool beforeTheFirstBlock : {false, true}) {
        SCOPED_TRACE(beforeTheFirstBlock ? "before the first block" : "after a block");
        // Atomic, so that the check and the progress callback may run on different threads.
        std::atomic<bool> cancel = beforeTheFirstBlock;
        int blocks = 0;
        const auto text = transcodeErrorOf([&] {
            fakeTranscoder([&] {
                return cancel.load();
            }).run(requestFor(clip, TranscodePreset::proRes422), [&](const TranscodeProgress&) {
                ++blocks;
                cancel = true;
            });
        });
        EXPECT_EQ(text, "Transcode cancelled.");
        // In the first round the callback cancels on the first block, so exactly one is counted.
        EXPECT_EQ(blocks, beforeTheFirstBlock ? 0 : 1);
        EXPECT_FALSE(fs::exists(root / "out" / "A001.mov"));
        EXPECT_TRUE(scratchItems().empty());
        expectNoChildren();
    }
}

TEST_F(TranscoderTest, ACancelledRealTranscodeLeavesNothingBehind) {
    const auto clip = root / "long.mov";
    // Long enough for the encoder to be still at work when the first progress arrives; a short
    // clip could finish before the cancel is seen.
    TestSupport::makeClip(clip, {.seconds = 30, .audio = false});
    std::atomic<bool> cancel = false;
    const auto text = transcodeErrorOf([&] {
        Transcoder([&] { return cancel.load(); })
            .run(requestFor(clip, TranscodePreset::proRes422HQ),
                 [&](const TranscodeProgress& progress) {
                     // Waits until some of the clip is encoded, so the cancel hits an ffmpeg that
                     // is already writing.
                     if (progress.currentSeconds > 0) {
                         cancel = true;
                     }
                 });
    });
    EXPECT_EQ(text, "Transcode cancelled.");
    EXPECT_FALSE(fs::exists(root / "out" / "long.mov"));
    EXPECT_TRUE(scratchItems().empty());
    expectNoChildren();
}

TEST_F(TranscoderTest, ChecksComeInOrderBeforeAnythingIsMade) {
    const auto clip = root / "A001.mov";
    TestSupport::writeFile(clip, "clip");
    // The file exists, so its type is the one thing wrong with it.
    TestSupport::writeFile(root / "look.csp", "x");
    // This tool would succeed, so the errors expected below can come only from the checks made
    // before it is started.
    fakeTool("FFMPEG_PATH", "exit 0");
    const auto run = [&](const TranscodeRequest& request) {
        return transcodeErrorOf(
            [&] { fakeTranscoder().run(request, [](const TranscodeProgress&) {}); });
    };
    // Here the input is missing, and the LUT is missing too and of a wrong type. The input must be
    // named, as it is checked first.
    EXPECT_EQ(
        run(requestFor(root / "missing.mov", TranscodePreset::proRes422, LUT(root / "x.csp"))),
        "Input not found: " + (root / "missing.mov").string());
    // A LUT of a supported type that does not exist; the next case is the reverse.
    EXPECT_EQ(run(requestFor(clip, TranscodePreset::proRes422, LUT(root / "gone.cube"))),
              "LUT not found: " + (root / "gone.cube").string());
    EXPECT_EQ(run(requestFor(clip, TranscodePreset::proRes422, LUT(root / "look.csp"))),
              "Unsupported LUT type: .csp (use .cube or .3dl)");
    // Holds after three refused requests: the output folder is made only once the checks have
    // passed.
    EXPECT_FALSE(fs::exists(root / "out"));

    // The input is missing as well, so this shows that the search for ffmpeg comes even before the
    // input check.
    tools.erase("FFMPEG_PATH");
    EXPECT_EQ(run(requestFor(root / "missing.mov", TranscodePreset::proRes422)),
              "ffmpeg not found. Install it (e.g. `sudo apt install ffmpeg`) or set FFMPEG_PATH.");

    // An output folder that cannot be made passes the file-system error through.
    fakeTool("FFMPEG_PATH", "exit 0");
    auto request = requestFor(clip, TranscodePreset::proRes422);
    // A folder below a regular file cannot be created, which the system reports as ENOTDIR. Unlike
    // missing permissions, this fails for root too.
    request.outputDirectory = clip / "out";
    try {
        fakeTranscoder().run(request, [](const TranscodeProgress&) {});
        ADD_FAILURE() << "no error";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ENOTDIR);
    }
    EXPECT_TRUE(scratchItems().empty());
}

TEST_F(TranscoderTest, ADurationThatCannotBeProbedIsZero) {
    const auto clip = root / "clip.mov";
    TestSupport::writeFile(clip, "clip");
    fakeTool("FFMPEG_PATH", "printf 'out_time_us=3000000\\nprogress=end\\n'");
    // An empty value stands for no usable duration. Blanks and line breaks around the number are
    // accepted, but text after it is not, nor is a byte that is no digit. The exit code plays no
    // part: 7 counts although the tool fails.
    const std::pair<std::string, std::optional<double>> probes[]{
        {"echo N/A", std::nullopt},      {"echo ' 12.5 '; echo", 12.5},
        {"echo '12.5 s'", std::nullopt}, {"printf '\\377'", std::nullopt},
        {"exit 1", std::nullopt},        {"echo 7; exit 1", 7.0}, // only the output counts
    };
    for (const auto& [script, seconds] : probes) {
        SCOPED_TRACE(script);
        fakeTool("FFPROBE_PATH", script);
        if (seconds) {
            EXPECT_DOUBLE_EQ(fakeTranscoder().probeDuration(clip), *seconds);
            // The rest of the loop is about failed probes.
            continue;
        }
        EXPECT_EQ(transcodeErrorOf([&] { fakeTranscoder().probeDuration(clip); }),
                  "ffprobe failed: no duration for clip.mov");
        // Asked directly, the probe throws; within a run the same failure must not stop the
        // transcode, just leave its total at 0.
        std::vector<TranscodeProgress> reports;
        const auto result =
            fakeTranscoder().run(requestFor(clip, TranscodePreset::proRes422),
                                 [&](const TranscodeProgress& p) { reports.push_back(p); });
        EXPECT_EQ(result.durationSeconds, 0);
        ASSERT_EQ(reports.size(), 1u);
        // 3 seconds are done of an unknown total, so the fraction stays 0 instead of dividing by
        // zero.
        EXPECT_EQ(reports[0], (TranscodeProgress{0, 3, 0, std::nullopt, std::nullopt}));
    }
    // Without ffprobe the message is the same as for a missing ffmpeg, because both come with one
    // package.
    tools.erase("FFPROBE_PATH");
    EXPECT_EQ(transcodeErrorOf([&] { fakeTranscoder().probeDuration(clip); }),
              "ffmpeg not found. Install it (e.g. `sudo apt install ffmpeg`) or set FFMPEG_PATH.");
}

TEST_F(TranscoderTest, ProbesARealClip) {
    const auto clip = root / "clip.mov";
    TestSupport::makeClip(clip, {.seconds = 2.5});
    // The real ffprobe on a real clip, to confirm that the output imitated by the scripts above is
    // read correctly.
    EXPECT_NEAR(Transcoder().probeDuration(clip), 2.5, 0.05);
}
