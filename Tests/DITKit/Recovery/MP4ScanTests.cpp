/*
 * Walks the top-level boxes of real and hand-made files and checks offsets, sizes and the place
 * where the walk ends. The ffmpeg clips also tie the walk to the box parser: the walk finds the
 * index, the reader fetches its bytes, and the parsed tree must serialise to the same bytes.
 * Malformed headers end a walk quietly, while a file that cannot be opened raises an error.
 */
#include "BoxBytes.h"
#include "DITKit/Recovery/MP4Box.h"
#include "DITKit/Recovery/MP4Scan.h"
#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Support/FileReader.h"
#include "MediaFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
using namespace BoxBytes;
namespace fs = std::filesystem;

namespace {

// Reduces a walk to its box types, so that a whole sequence can be compared at once.
std::vector<std::string> types(const MP4Scan::TopLevel& walk) {
    std::vector<std::string> result;
    for (const auto& box : walk.boxes) {
        result.push_back(box.type);
    }
    return result;
}

} // namespace

TEST(MP4Scan, WalksMoviesMadeByFFmpegAndTheirIndexSerialisesUnchanged) {
    TestSupport::TemporaryFolder folder;
    MediaFixtures::proResClip(folder / "prores.mov", 1);
    MediaFixtures::h264Clip(folder / "h264.mp4", 1);
    for (const auto* name : {"prores.mov", "h264.mp4"}) {
        SCOPED_TRACE(name);
        const auto walk = MP4Scan::topLevel(folder / name);
        ASSERT_FALSE(walk.boxes.empty());
        EXPECT_EQ(walk.boxes.front().type, "ftyp");
        EXPECT_EQ(walk.fileSize, std::int64_t(fs::file_size(folder / name)));
        // Each box must start where the one before it ended, and the last must end at the file
        // size, which rules out gaps and overlaps.
        std::int64_t expectedOffset = 0;
        for (const auto& box : walk.boxes) {
            EXPECT_EQ(box.offset, expectedOffset) << box.type;
            EXPECT_FALSE(box.extendsToEOF);
            expectedOffset = box.payloadOffset() + box.declaredPayload;
        }
        EXPECT_EQ(expectedOffset, walk.fileSize) << "the boxes fill the file";

        const auto moov = std::find_if(walk.boxes.begin(), walk.boxes.end(),
                                       [](const TopLevelBox& box) { return box.type == "moov"; });
        // The iterator is dereferenced below, so a clip without an index has to stop the test
        // here.
        ASSERT_NE(moov, walk.boxes.end());
        const std::string stored =
            FileReader::open(folder / name)
                .read(moov->offset, std::size_t(moov->headerSize + moov->declaredPayload));
        // Skips the 4-byte size and 4-byte type, because parse takes the payload alone; serialize
        // writes both again, so the result is compared with all the stored bytes.
        const auto tree = MP4Box::parse("moov", std::string_view(stored).substr(8));
        EXPECT_FALSE(tree->all("trak").empty());
        EXPECT_EQ(tree->serialize(), stored);
    }
}

TEST(MP4Scan, MalformedHeadersEndTheWalkAfterTheBoxesBeforeThem) {
    const std::string ftyp = box("ftyp", "qt  " + be32(0));
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> types;
    };
    // ftyp is 16 bytes long and valid, so it shows that earlier boxes are kept. A size from 2 to 7
    // cannot cover its own 8-byte header, nor a 64-bit size below 16 its longer one. The 0x80
    // literal is split because "abc" would otherwise be read as more hex digits. In the last case
    // the offset plus the size passes the signed 64-bit range: mdat is still listed, but the walk
    // ends there.
    const std::vector<Case> cases{
        {"seven bytes", std::string(7, 'x'), {}},
        {"size 2", ftyp + be32(2) + "free" + std::string(8, 0), {"ftyp"}},
        {"size 7", ftyp + be32(7) + "free" + std::string(8, 0), {"ftyp"}},
        {"64-bit size below 16", ftyp + be32(1) + "mdat" + be64(15), {"ftyp"}},
        {"negative 64-bit size", ftyp + be32(1) + "mdat" + be64(~0ull), {"ftyp"}},
        {"64-bit size cut off", ftyp + be32(1) + "mdat" + "abc", {"ftyp"}},
        {"type byte 0x80",
         ftyp + be32(8) +
             "\x80"
             "abc",
         {"ftyp"}},
        {"end beyond 64 bits",
         ftyp + be32(1) + "mdat" + be64(0x7fffffffffffffffull) + "x",
         {"ftyp", "mdat"}},
    };
    TestSupport::TemporaryFolder folder;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TestSupport::writeFile(folder / "clip.mov", each.bytes);
        const auto walk = MP4Scan::topLevel(folder / "clip.mov");
        EXPECT_EQ(types(walk), each.types);
        // The file size is reported even when the walk finds no box.
        EXPECT_EQ(walk.fileSize, std::int64_t(each.bytes.size()));
    }
}

TEST(MP4Scan, BoxesThatRunPastOrToTheEndOfTheFile) {
    TestSupport::TemporaryFolder folder;
    const std::string ftyp = box("ftyp", "qt  " + be32(0));

    // The header declares 1000 bytes, 992 after its own 8, but the file holds just 100 of them.
    TestSupport::writeFile(folder / "cut.mov", ftyp + be32(1000) + "mdat" + std::string(100, 1));
    auto walk = MP4Scan::topLevel(folder / "cut.mov");
    ASSERT_EQ(types(walk), (std::vector<std::string>{"ftyp", "mdat"}));
    EXPECT_EQ(walk.boxes[1].declaredPayload, 992) << "the declared size, past the end";

    // A size of 0 means that the box runs to the end of the file, so its payload is the 100 bytes
    // that are there.
    TestSupport::writeFile(folder / "open.mov", ftyp + be32(0) + "mdat" + std::string(100, 1));
    walk = MP4Scan::topLevel(folder / "open.mov");
    ASSERT_EQ(walk.boxes.size(), 2u);
    EXPECT_EQ(walk.boxes[1],
              (TopLevelBox{"mdat", std::int64_t(ftyp.size()), 8, 100, /*extendsToEOF=*/true}));

    // Zero bytes read as such an open box too, with four zero bytes as its type: 64 less the
    // 8-byte header leaves 56.
    TestSupport::writeFile(folder / "zeros.mov", std::string(64, '\0'));
    walk = MP4Scan::topLevel(folder / "zeros.mov");
    ASSERT_EQ(walk.boxes.size(), 1u);
    EXPECT_EQ(walk.boxes[0], (TopLevelBox{std::string(4, '\0'), 0, 8, 56, true}));

    // A size of 1 moves the real size into the 8 bytes after the type. The header grows to 16
    // bytes, and with 20 bytes of payload the next box starts at 36.
    const std::string large = be32(1) + "mdat" + be64(16 + 20) + std::string(20, 2);
    TestSupport::writeFile(folder / "large.mov", large + box("moov"));
    walk = MP4Scan::topLevel(folder / "large.mov");
    ASSERT_EQ(types(walk), (std::vector<std::string>{"mdat", "moov"}));
    EXPECT_EQ(walk.boxes[0].headerSize, 16);
    EXPECT_EQ(walk.boxes[1].offset, 36);
}

// A missing file must not look like an empty one: the walk throws, and the message carries the
// full path.
TEST(MP4Scan, AFileThatCannotBeOpenedIsNotFound) {
    TestSupport::TemporaryFolder folder;
    try {
        MP4Scan::topLevel(folder / "missing.mov");
        FAIL() << "no error";
    } catch (const RecoveryError& error) {
        EXPECT_EQ(error.kind(), RecoveryError::Case::notFound);
        EXPECT_EQ(std::string(error.what()), "Not found: " + (folder / "missing.mov").string());
    }
}
