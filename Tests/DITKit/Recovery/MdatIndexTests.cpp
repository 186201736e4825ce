/*
 * Feeds hand-built media payloads to MoovRebuilder::indexMdat and compares the index it returns:
 * the picture frames, the sound chunks in the gaps between them, and the offset where the usable
 * run ends. A table covers the short payloads, and two tests with larger payloads cover the search
 * through long gaps. Offsets in the expected values count bytes from the payload's start, and
 * proResFrame(n) takes up n bytes there.
 */
#include "BoxBytes.h"
#include "DITKit/Recovery/MoovRebuilder.h"

#include <gtest/gtest.h>

using namespace DITKit;
using namespace BoxBytes;
using Index = MoovRebuilder::MdatIndex;
using Sample = MoovRebuilder::Sample;

namespace {

Index indexOf(const std::string& payload, std::int64_t bytesPerFrame) {
    return MoovRebuilder::indexMdat(MdatBytes(payload), bytesPerFrame, 0);
}

} // namespace

TEST(MdatIndex, FramesAndTheSoundBetweenThem) {
    const std::string a = proResFrame(100);
    const std::string b = proResFrame(240);
    const std::string c = proResFrame(20);
    const std::string sound(1000, 's');
    // bytesPerFrame is the size of one audio frame, and 0 stands for no sound. The expected Index
    // lists video samples, audio chunks and the end offset. In the first case with a gap, 1000
    // bytes hold 166 audio frames of 6, which gives a chunk of 996 bytes at 100; the next picture
    // frame still starts at 1100, and 1100 + 240 gives the end 1340.
    struct Case {
        const char* name;
        std::string payload;
        std::int64_t bytesPerFrame;
        Index expected;
    };
    const std::vector<Case> cases{
        {"empty", "", 6, {}},
        {"frames of varying sizes", a + b + c, 6, {{{0, 100}, {100, 240}, {340, 20}}, {}, 360}},
        {"a gap becomes whole audio frames; its last 4 bytes belong to no sample",
         a + sound + b,
         6,
         {{{0, 100}, {1100, 240}}, {{100, 996}}, 1340}},
        {"without sound, gaps are passed over",
         a + sound + b,
         0,
         {{{0, 100}, {1100, 240}}, {}, 1340}},
        {"a gap shorter than one audio frame gives no chunk",
         a + "xyz" + b,
         6,
         {{{0, 100}, {103, 240}}, {}, 343}},
        {"sound before the first frame",
         std::string(12, 's') + a,
         6,
         {{{12, 100}}, {{0, 12}}, 112}},
        {"nothing after the last frame is sound: it is what the card held before",
         a + sound + b + std::string(13, 's'),
         6,
         {{{0, 100}, {1100, 240}}, {{100, 996}}, 1340}},
        {"frames of another recording end the run, and the bytes before them are not sound",
         a + sound + proResFrame(100, 'q') + b,
         6,
         {{{0, 100}}, {}, 100}},
        {"another clip's container in a gap ends the run",
         a + std::string(30, 's') + be32(20) + "ftypqt  " + std::string(8, '\0') + b,
         6,
         {{{0, 100}}, {}, 100}},
        {"a last frame cut short ends the index at the frame before it",
         a + b.substr(0, 120),
         6,
         {{{0, 100}}, {}, 100}},
        {"a cut frame after a gap ends the gap; its bytes are not sound",
         a + std::string(60, 's') + b.substr(0, 200),
         6,
         {{{0, 100}}, {{100, 60}}, 160}},
        {"a size field claiming more than remains ends the index although frames follow",
         a + be32(5000) + "icpf" + std::string(92, 'x') + b,
         6,
         {{{0, 100}}, {}, 100}},
        {"a frame code with a size below 20 is no frame",
         a + be32(12) + "icpf" + "abcd" + b,
         4,
         {{{0, 100}, {112, 240}}, {{100, 12}}, 352}},
        {"no complete frame", a.substr(0, 50), 6, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(indexOf(each.payload, each.bytesPerFrame), each.expected);
    }
}

TEST(MdatIndex, AFrameCodeAcrossTheSearchWindowIsFound) {
    // The gap search reads a window of 64 KiB from the gap's start, then one
    // of 256 KiB that overlaps it by 16 bytes; put the next frame's code
    // across the end of the first and of the second.
    for (const std::size_t windowEnd :
         {std::size_t{64} << 10, (std::size_t{64} << 10) - 16 + (256 << 10)}) {
        const std::string a = proResFrame(100);
        // Four bytes of frame size precede the code. For the window end 65536 the gap is 65530
        // bytes, the size field fills 65530 to 65533 and the code starts at 65534, counted from
        // the gap's start. Both gaps are even, so at 2 bytes per audio frame the whole gap becomes
        // one chunk.
        const std::size_t gap = windowEnd - 6; // "icpf" starts 2 bytes before the window ends
        const std::string payload = a + std::string(gap, 's') + proResFrame(64);
        const Index index = indexOf(payload, 2);
        ASSERT_EQ(index.videoSamples.size(), 2u);
        EXPECT_EQ(index.videoSamples[1], (Sample{std::int64_t(100 + gap), 64}));
        EXPECT_EQ(index.audioChunks, (std::vector<Sample>{{100, std::int64_t(gap)}}));
    }
}

TEST(MdatIndex, AGapLongerThanAnyRecordingsSoundEndsTheRun) {
    const std::string a = proResFrame(100);
    // One byte over 8 MiB. The expected index drops the gap's sound as well as the frame behind
    // it, and the end stays at 100.
    const std::string gap((8 << 20) + 1, 's');
    const Index index = indexOf(a + gap + proResFrame(64), 2);
    EXPECT_EQ(index, (Index{{{0, 100}}, {}, 100}));
}
