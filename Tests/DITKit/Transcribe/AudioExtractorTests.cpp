/*
 * Checks how AudioExtractor probes clips and turns them into mono 16 kHz speech WAVs, partly with
 * real ffmpeg runs and partly with shell scripts standing in for the tools. The real runs build a
 * synthetic clip, extract from it and read the WAV back, so a channel counts as heard or silent by
 * its loudest sample. The scripted runs pin down the exact argument list and the error text, which
 * a real ffmpeg would not keep stable. Each test of the fixture works in its own temporary folder,
 * and extractions that share a track name and folder write to the same WAV, so a result is read
 * before the next run.
 */
#include "DITKit/Transcribe/AudioExtractor.h"
#include "DITKit/Transcribe/TranscribeError.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

/// What an extracted WAV holds: its format and the loudest sample.
struct WavContent {
    int format = 0, channels = 0, sampleRate = 0, bitsPerSample = 0;
    std::size_t sampleCount = 0;
    int peak = 0;
};

// Reads `size` bytes as a little-endian number by starting at the highest byte and shifting down
// to the lowest: the bytes 80 3E give 0x3E80, which is 16000. A read past the end throws through
// at(), so a truncated header fails the test instead of giving a wrong number.
std::uint32_t little(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value =
            (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// Walks the RIFF chunks instead of assuming the samples start at a fixed offset, because a writer
// may put other chunks, such as metadata, before "data". A file without a "data" chunk comes back
// with no samples and peak 0.
WavContent readWav(const fs::path& path) {
    const auto bytes = TestSupport::readFile(path);
    WavContent wav;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    // The first chunk follows the 12 bytes of "RIFF", the file size and "WAVE". The loop needs 8
    // more bytes for a chunk's id and size.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const auto id = bytes.substr(at, 4);
        const auto size = little(bytes, at + 4, 4);
        if (id == "fmt ") {
            wav.format = static_cast<int>(little(bytes, at + 8, 2));
            wav.channels = static_cast<int>(little(bytes, at + 10, 2));
            wav.sampleRate = static_cast<int>(little(bytes, at + 12, 4));
            wav.bitsPerSample = static_cast<int>(little(bytes, at + 22, 2));
        } else if (id == "data") {
            // The chunk's stated size is capped at the real end of the file, so a header that
            // claims too much does not lead to a read beyond the bytes.
            const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + size);
            for (std::size_t s = at + 8; s + 2 <= end; s += 2) {
                // The cast to 16 bits restores the sign (0xFFFF becomes -1). The absolute value is
                // then taken as an int, where 32768 still fits.
                const auto sample = static_cast<std::int16_t>(little(bytes, s, 2));
                wav.peak = std::max(wav.peak, std::abs(static_cast<int>(sample)));
                ++wav.sampleCount;
            }
        }
        // A chunk of odd size is followed by one padding byte that its size does not count.
        at += 8 + size + (size & 1);
    }
    return wav;
}

// Format tag 1 is plain PCM, matching the pcm_s16le codec that the extractor asks ffmpeg for.
void expectSpeechFormat(const WavContent& wav) {
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleRate, 16000);
    EXPECT_EQ(wav.bitsPerSample, 16);
}

} // namespace

namespace DITKit {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// ClipInfo and not in the unnamed one. It makes a failed probe comparison readable.
void PrintTo(const AudioExtractor::ClipInfo& info, std::ostream* out) {
    *out << "{rate " << info.frameRate.real() << (info.frameRate.isDrop() ? " drop" : "")
         << ", start " << (info.startTimecode ? info.startTimecode->formatted() : "none") << ", "
         << ", audio streams of";
    for (const auto channels : info.audioStreamChannels) {
        *out << " " << channels;
    }
    *out << " channels}";
}
} // namespace DITKit

namespace {

/// A locator that finds nothing.
FFmpegLocator noTools() {
    // The lookup answers every name with nothing and the second argument is empty, so an ffmpeg
    // installed on the machine cannot make these tests pass or fail.
    return FFmpegLocator([](const std::string&) { return std::nullopt; }, {});
}

/// A locator whose ffmpeg is the given script, and whose ffprobe answers
/// the given channel counts, one audio stream a line.
FFmpegLocator withFFmpeg(const fs::path& script, const std::string& streamChannels = "1") {
    // The probe script lies beside the ffmpeg script and takes its name from it, "ffmpeg-probe"
    // for "ffmpeg". A second call for the same script therefore replaces the answer that an
    // earlier locator of that script gives.
    const auto ffprobe = script.parent_path() / (script.filename().string() + "-probe");
    TestSupport::writeScript(ffprobe, "printf '" + streamChannels + "\\n'");
    return FFmpegLocator(
        [script, ffprobe](const std::string& name) -> std::optional<std::string> {
            // Both paths are captured by value because the locator outlives this function.
            if (name == "FFMPEG_PATH") {
                return script.string();
            }
            if (name == "FFPROBE_PATH") {
                return ffprobe.string();
            }
            return std::nullopt;
        },
        {});
}

/// One second of sound whose channels are the given ffmpeg expressions
/// ("0" for silence), in a clip of `streams` audio streams of those channels.
fs::path soundClip(const fs::path& path, const std::vector<std::vector<std::string>>& streams) {
    std::vector<std::string> arguments;
    for (const auto& channels : streams) {
        std::string expressions;
        for (const auto& channel : channels) {
            // aevalsrc separates the channels of one source with "|": {tone, "0"} becomes a stereo
            // source with the tone on the left.
            expressions += (expressions.empty() ? "" : "|") + channel;
        }
        // One lavfi input is added per stream, and all inputs come before the -map options, since
        // ffmpeg takes options after the last input as belonging to the output.
        arguments.insert(arguments.end(),
                         {"-f", "lavfi", "-i", "aevalsrc=" + expressions + ":s=48000:d=1"});
    }
    // Without explicit maps ffmpeg would pick a single audio stream and drop the others.
    for (std::size_t k = 0; k < streams.size(); ++k) {
        arguments.insert(arguments.end(), {"-map", std::to_string(k) + ":a"});
    }
    // Uncompressed samples keep silent channels at exact zero, with no codec noise to blur the
    // peak checks.
    arguments.insert(arguments.end(), {"-c:a", "pcm_s16le"});
    return TestSupport::makeMedia(path, arguments);
}

// A 440 Hz sine at half of full scale, so its 16-bit peak is about 16384.
const std::string tone = "0.5*sin(2*PI*440*t)";

class AudioExtractorTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder folder;
    AudioExtractor extractor;

    /// One second of stereo: a sine on the left, silence on the right.
    fs::path leftOnlyClip(const fs::path& path, bool silenceLeftInstead = false) {
        // The sine source is mono, so the silent side is that same channel multiplied by 0. This
        // keeps the clip truly stereo.
        const std::string pan =
            silenceLeftInstead ? "pan=stereo|c0=0*c0|c1=c0" : "pan=stereo|c0=c0|c1=0*c0";
        return TestSupport::makeMedia(path,
                                      {"-f", "lavfi", "-i", "sine=f=440:d=1:sample_rate=48000",
                                       "-af", pan, "-c:a", "pcm_s16le"});
    }
};

} // namespace

TEST_F(AudioExtractorTest, ProbesClipsMadeByFFmpeg) {
    const std::vector<std::string> picture{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25"};
    const std::vector<std::string> sine{"-f", "lavfi", "-i", "sine=f=440:d=1"};
    // Takes the first list by value, so the shared picture and sine lists stay unchanged for the
    // next case.
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The expected timecodes are frame counts: one hour at 25 fps is 3600 * 25 = 90000. In
    // drop-frame, one hour is 108000 numbers less 2 for each of the 54 minutes not divisible by
    // ten, so 107892. A clip without a picture is expected to report 24 fps.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        AudioExtractor::ClipInfo expected;
    } cases[]{
        {"tc.mov",
         join(join(picture, sine), {"-t", "1", "-ac", "2", "-timecode", "01:00:00:00"}),
         {FrameRate::fps25, Timecode(90000, FrameRate::fps25), {2}}},
        // MXF carries the timecode on the container only.
        {"tc.mxf",
         join(join(picture, sine), {"-t", "1", "-c:v", "mpeg2video", "-c:a", "pcm_s16le", "-ar",
                                    "48000", "-timecode", "10:00:00:00"}),
         {FrameRate::fps25, Timecode(900000, FrameRate::fps25), {1}}},
        {"df.mov",
         {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001", "-t", "0.5", "-timecode",
          "01:00:00;00"},
         // The rate stays 29.97; the ";" of the tag counts the timecode drop-frame.
         {FrameRate::fps29_97, Timecode(107892, FrameRate::fps29_97df), {}}},
        {"two-streams.mov",
         join(join(picture, sine),
              {"-f", "lavfi", "-i", "sine=f=220:d=1", "-filter_complex",
               "[1:a]asplit=4[a][b][c][d];[a][b][c][d]amerge=inputs=4[four];"
               "[2:a]asplit=2[e][f];[e][f]amerge=inputs=2[two]",
               "-map", "0:v", "-map", "[four]", "-map", "[two]", "-t", "1", "-c:a", "pcm_s16le"}),
         {FrameRate::fps25, std::nullopt, {4, 2}}},
        {"silent.mp4", join(picture, {"-t", "0.5"}), {FrameRate::fps25, std::nullopt, {}}},
        {"sound.wav", join(sine, {"-ac", "2"}), {FrameRate::fps24, std::nullopt, {2}}},
    };
    for (const auto& c : cases) {
        const auto clip = TestSupport::makeMedia(folder / c.name, c.arguments);
        EXPECT_EQ(extractor.probe(clip), c.expected) << c.name;
    }
    const AudioExtractor::ClipInfo twoStreams{FrameRate::fps25, std::nullopt, {4, 2}};
    // The channel count of the clip is 4 here, not the sum of 4 and 2. Code that numbers channels
    // across streams needs totalAudioChannels instead.
    EXPECT_EQ(twoStreams.audioChannels(), 4);
    EXPECT_EQ(twoStreams.audioStreams(), 2);
    EXPECT_EQ(twoStreams.totalAudioChannels(), 6);
    EXPECT_EQ(AudioExtractor::ClipInfo{}.audioChannels(), 0);
}

TEST_F(AudioExtractorTest, ProbingNothingGivesTheDefaultsAndNoFFprobeIsAnError) {
    // A file that cannot be probed is no error and gives the default ClipInfo. The absence of
    // ffprobe itself does throw, as the next check shows.
    EXPECT_EQ(extractor.probe(folder / "missing.mov"), AudioExtractor::ClipInfo{});
    try {
        AudioExtractor(noTools()).probe(folder / "missing.mov");
        FAIL() << "no ffprobe";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(error.kind(), TranscribeError::Case::ffmpegNotFound);
    }
}

TEST_F(AudioExtractorTest, AChannelTrackPicksThatChannel) {
    const auto clip = leftOnlyClip(folder / "stereo.mov");
    // A track is a name, an optional channel counted from 0, and an optional sound file of its
    // own. The name decides the file name of the WAV.
    const auto left = extractor.extract({"Left", 0, std::nullopt}, clip, folder.path());
    const auto right = extractor.extract({"Right", 1, std::nullopt}, clip, folder.path());
    EXPECT_EQ(left, folder / "spk_Left.wav");
    EXPECT_EQ(right, folder / "spk_Right.wav");

    const auto leftWav = readWav(left);
    const auto rightWav = readWav(right);
    expectSpeechFormat(leftWav);
    expectSpeechFormat(rightWav);
    // One second at 16000 samples a second, with some room for what resampling adds or drops at
    // the ends.
    EXPECT_NEAR(static_cast<double>(leftWav.sampleCount), 16000, 200);
    EXPECT_GT(leftWav.peak, 1000); // lavfi's sine peaks at an eighth of full scale
    EXPECT_LT(rightWav.peak, 16);

    // Channels count on through every stream: a stereo stream, a silent mono
    // one and a mono one with the voice give channels 0 to 3.
    const auto streams = soundClip(folder / "streams.mov", {{tone, "0"}, {"0"}, {tone}});
    // Channels 0 and 1 lie in the first stream, 2 is the silent mono stream and 3 is the last one.
    // Picking by stream number, or looking in the first stream alone, would get channel 3 wrong.
    const struct {
        std::int64_t channel;
        bool heard;
    } picks[]{{0, true}, {1, false}, {2, false}, {3, true}};
    for (const auto& pick : picks) {
        const auto wav =
            readWav(extractor.extract({"Ch", pick.channel, std::nullopt}, streams, folder.path()));
        expectSpeechFormat(wav);
        EXPECT_EQ(wav.peak > 1000, pick.heard) << "channel " << pick.channel;
    }
    try {
        // Four channels are numbered 0 to 3, so 4 is the first number out of range. The message
        // names the file without its folder and gives the total over the streams.
        extractor.extract({"Ch", 4, std::nullopt}, streams, folder.path());
        ADD_FAILURE() << "there is no fifth channel";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Audio extraction failed: streams.mov has no audio channel 4 (it has 4)");
    }
}

TEST_F(AudioExtractorTest, ASeparateFileOrNoChannelIsMixedDown) {
    const auto clip = leftOnlyClip(folder / "clip.mov");
    // The separate file is silent on the left: a pan to channel 0 would be silent.
    const auto own = leftOnlyClip(folder / "lavalier.wav", true);
    // The track's channel 0 refers to the clip and is not applied to its own file. The slash in
    // the name becomes "_", as it would otherwise point into a subfolder "A".
    const auto fromFile = extractor.extract({"A/B", 0, own}, clip, folder.path());
    EXPECT_EQ(fromFile, folder / "spk_A_B.wav");
    // The mix-down halves the sine, from about 4096 to about 2048, because the silent channel
    // takes an equal share. That still clears the threshold.
    EXPECT_GT(readWav(fromFile).peak, 1000);

    const auto whole = extractor.extract({"Room", std::nullopt, std::nullopt}, clip, folder.path());
    expectSpeechFormat(readWav(whole));
    EXPECT_GT(readWav(whole).peak, 1000);

    // Neither "new" nor "scratch" exists yet, so the extractor has to create the whole path before
    // ffmpeg writes into it.
    const auto mix = extractor.extractMix(clip, folder / "new" / "scratch");
    EXPECT_EQ(mix, folder / "new" / "scratch" / "mix.wav");
    expectSpeechFormat(readWav(mix));
    EXPECT_GT(readWav(mix).peak, 1000);
}

TEST_F(AudioExtractorTest, AMixDownHearsEveryChannelOfEveryStream) {
    // The voice on one channel alone: the fourth of eight (a surround
    // down-mix drops it as the LFE), the second stream, the third of three.
    const std::vector<std::string> silence8(8, "0");
    auto fourthOfEight = silence8;
    fourthOfEight[3] = tone;
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> streams;
    } cases[]{
        {"eight.mov", {fourthOfEight}},
        {"second-stream.mov", {{"0", "0"}, {tone}}},
        {"third-of-three.mov", {{"0"}, {"0"}, {tone}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clip = soundClip(folder / c.name, c.streams);
        const auto mix = readWav(extractor.extractMix(clip, folder / "mix"));
        expectSpeechFormat(mix);
        // The limit is low because the voice is averaged with silent channels: one of eight leaves
        // 16384 / 8 = 2048, and one of three about 5461. A dropped channel would leave almost
        // nothing.
        EXPECT_GT(mix.peak, 300);
        const auto track =
            readWav(extractor.extract({"Room", std::nullopt, std::nullopt}, clip, folder.path()));
        EXPECT_GT(track.peak, 300);
        // The clip path does not exist, which shows that a track with its own file is read from
        // that file alone.
        const auto file =
            readWav(extractor.extract({"Own", std::nullopt, clip}, "/nowhere.mov", folder.path()));
        EXPECT_GT(file.peak, 300);
    }

    const auto picture = TestSupport::makeMedia(
        folder / "mute.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=0.5"});
    // A clip without audio streams is refused with a message of its own.
    try {
        extractor.extractMix(picture, folder / "mix");
        ADD_FAILURE() << "a clip without sound has nothing to mix";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(std::string(error.what()), "Audio extraction failed: mute.mov has no audio");
    }
}

TEST_F(AudioExtractorTest, ArgumentListsAsFFmpegReceivesThem) {
    const auto record = folder / "arguments.txt";
    const auto ffmpeg = folder / "ffmpeg";
    // Writes one argument per line and replaces the file on each run, so it holds the latest call
    // alone. The script creates no WAV, and the extractor has to accept that from a run with exit
    // status 0.
    TestSupport::writeScript(ffmpeg, "printf '%s\\n' \"$@\" > '" + record.string() + "'");
    // A stereo stream and a mono one.
    const AudioExtractor recorded(withFFmpeg(ffmpeg, "2\\n1"));
    const std::string clip = "/cards/A001.mov";
    const std::string out = folder.path().string();
    // The weights equal the channel counts, so the channels come out equally loud. "<" scales each
    // stream's gains to a sum of 1, giving the stereo channels 1/2 each. The weights 2 and 1 then
    // give them 1/2 * 2/3 = 1/3, the same as the mono channel's 1 * 1/3.
    const std::string mix = "[0:a:0]pan=mono|c0<c0+c1[s0];[0:a:1]pan=mono|c0<c0[s1];"
                            "[s0][s1]amix=inputs=2:weights=2 1:normalize=1[a]";
    const auto mono = [&](const std::string& source, const std::string& graph,
                          const std::string& output) {
        return std::vector<std::string>{"-y",    "-i",   source,      "-filter_complex",
                                        graph,   "-map", "[a]",       "-ar",
                                        "16000", "-c:a", "pcm_s16le", out + "/" + output};
    };

    // With two channels in the first stream, channel 2 is 2 - 2 = 0 of the second stream, and
    // channel 1 stays in the first. Bo also names a channel, but his own file gets the full mix
    // graph.
    const struct {
        SpeakerTrack track;
        std::vector<std::string> expected;
    } cases[]{
        {{"Ann", 2, std::nullopt}, mono(clip, "[0:a:1]pan=mono|c0=c0[a]", "spk_Ann.wav")},
        {{"Cy", 1, std::nullopt}, mono(clip, "[0:a:0]pan=mono|c0=c1[a]", "spk_Cy.wav")},
        {{"Bo", 1, fs::path("/sound/bo.wav")}, mono("/sound/bo.wav", mix, "spk_Bo.wav")},
        {{"All", std::nullopt, std::nullopt}, mono(clip, mix, "spk_All.wav")},
    };
    const auto recordedArguments = [&] {
        return TestSupport::readLines(record);
    };
    for (const auto& c : cases) {
        recorded.extract(c.track, clip, folder.path());
        EXPECT_EQ(recordedArguments(), c.expected) << c.track.name;
    }
    recorded.extractMix(clip, folder.path());
    EXPECT_EQ(recordedArguments(), mono(clip, mix, "mix.wav"));

    // A single stream needs no amix, so its pan writes straight to the output label [a]. This call
    // also rewrites the probe script that `recorded` uses, so it has to come last.
    AudioExtractor(withFFmpeg(ffmpeg, "4")).extractMix(clip, folder.path());
    EXPECT_EQ(recordedArguments(), mono(clip, "[0:a:0]pan=mono|c0<c0+c1+c2+c3[a]", "mix.wav"));
}

TEST_F(AudioExtractorTest, FailuresCarryTheEndOfFFmpegsErrors) {
    try {
        extractor.extract({"Ann", std::nullopt, std::nullopt}, folder / "missing.mov",
                          folder.path());
        FAIL() << "nothing to extract from";
    } catch (const TranscribeError& error) {
        EXPECT_EQ(error.kind(), TranscribeError::Case::extractionFailed);
        // rfind with position 0 can match at the very start alone, which makes it a prefix check.
        EXPECT_EQ(std::string(error.what()).rfind("Audio extraction failed: ", 0), 0u);
        EXPECT_NE(std::string(error.what()).find("missing.mov"), std::string::npos);
    }

    // 2,000 characters of errors: the last 500 reach the user.
    const auto ffmpeg = folder / "ffmpeg";
    // A line is "error", four digits and a line break, 10 characters, so 200 lines make the 2,000.
    TestSupport::writeScript(ffmpeg, "i=0; while [ $i -lt 200 ]; do printf 'error%04d\\n' $i >&2; "
                                     "i=$((i+1)); done; exit 1");
    std::string expected;
    // The last 500 characters are exactly 50 lines, numbers 150 to 199, so the cut falls on a line
    // start.
    for (int i = 150; i < 200; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "error%04d\n", i);
        expected += line;
    }
    // Both ways into ffmpeg have to report its errors alike. The fake probe answers one channel by
    // default, so channel 0 exists and the failure comes from the ffmpeg run, not from the channel
    // check.
    for (const auto& run : std::vector<std::function<void()>>{
             [&] { AudioExtractor(withFFmpeg(ffmpeg)).extractMix("/x.mov", folder.path()); },
             [&] {
                 AudioExtractor(withFFmpeg(ffmpeg))
                     .extract({"A", 0, std::nullopt}, "/x.mov", folder.path());
             }}) {
        try {
            run();
            FAIL() << "ffmpeg failed";
        } catch (const TranscribeError& error) {
            EXPECT_EQ(std::string(error.what()), "Audio extraction failed: " + expected);
        }
    }

    // The inputs do not exist either, yet the missing tool is what gets reported.
    for (const auto& run : std::vector<std::function<void()>>{
             [&] { AudioExtractor(noTools()).extractMix("/x.mov", folder.path()); },
             [&] {
                 AudioExtractor(noTools()).extract({"A", 0, std::nullopt}, "/x", "/y");
             }}) {
        try {
            run();
            FAIL() << "no ffmpeg";
        } catch (const TranscribeError& error) {
            EXPECT_EQ(error.kind(), TranscribeError::Case::ffmpegNotFound);
        }
    }
}
