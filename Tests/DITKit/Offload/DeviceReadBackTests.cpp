/*
 * Checks that a read-back hashes the bytes a drive holds, for the automatic method and for
 * flush-and-drop. Both are compared with a digest computed straight from memory, first over file
 * sizes around the block and chunk edges, then on paths that must be refused. The last test makes
 * cache and device disagree on a loop-mounted drive, so that a digest tells which of the two was
 * read; it skips where no such drive can be made.
 */
#include "DITKit/Hashing/HashAlgorithm.h"
#include "DITKit/Offload/DeviceReadBack.h"
#include "DITKit/Support/FileDescriptor.h"
#include "LoopMount.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace DITKit;
using Method = DeviceReadBack::Method;
using TestSupport::TemporaryFolder;

namespace {

std::string digestOf(std::string_view bytes) {
    auto hasher = makeHasher(HashAlgorithm::xxhash64);
    hasher->update(bytes.data(), bytes.size());
    return hasher->finalizeHex();
}

std::string readBackDigest(DeviceReadBack& readBack, const std::filesystem::path& file) {
    auto hasher = makeHasher(HashAlgorithm::xxhash64);
    EXPECT_EQ(readBack.hash(file, *hasher), DeviceReadBack::Outcome::read) << file;
    return hasher->finalizeHex();
}

} // namespace

TEST(DeviceReadBack, ReadsEveryByteWhateverTheSizeAndMethod) {
    TemporaryFolder temp;
    for (const std::size_t requested : {std::size_t{1}, std::size_t{10000}}) {
        for (const auto method : {Method::automatic, Method::flushAndDrop}) {
            DeviceReadBack readBack(requested, method);
            // The requested size is rounded up to a multiple of 4096: 1 gives 4096 and 10000 gives
            // 12288 (3 * 4096), while 4194304 below is a multiple already and stays.
            const std::size_t chunk = readBack.chunkSize();
            EXPECT_EQ(chunk, requested == 1 ? 4096u : 12288u);
            // Sizes around the alignment and the chunk: the short last read
            // and the realigned read after it.
            for (const std::size_t size :
                 {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                  std::size_t{4097}, chunk - 1, chunk, chunk + 1, 3 * chunk + 17}) {
                SCOPED_TRACE("chunk " + std::to_string(chunk) + ", size " + std::to_string(size) +
                             (method == Method::automatic ? ", direct" : ", flush and drop"));
                const auto bytes = TestSupport::patternBytes(size, static_cast<unsigned>(size));
                const auto file = temp / ("copy-" + std::to_string(size));
                TestSupport::writeFile(file, bytes);
                EXPECT_EQ(readBackDigest(readBack, file), digestOf(bytes));
            }
        }
    }
    EXPECT_EQ(DeviceReadBack(4194304).chunkSize(), 4194304u);
}

TEST(DeviceReadBack, AFileThatCannotBeOpenedOrLiesElsewhereIsReportedAsSuch) {
    TemporaryFolder temp;
    TestSupport::writeFile(temp / "file", "x");
    for (const auto method : {Method::automatic, Method::flushAndDrop}) {
        DeviceReadBack readBack(4096, method);
        auto hasher = makeHasher(HashAlgorithm::xxhash64);
        EXPECT_EQ(readBack.hash(temp / "missing", *hasher), DeviceReadBack::Outcome::couldNotOpen);
        // "file" is a regular file, so looking up a name below it fails with another system error
        // than a missing name; both must give the same outcome.
        EXPECT_EQ(readBack.hash(temp / "file/below", *hasher),
                  DeviceReadBack::Outcome::couldNotOpen);
        // The last argument is the device the file is expected on. The file opens, but its device
        // is not 0:0.
        EXPECT_EQ(readBack.hash(temp / "file", *hasher, makedev(0, 0)),
                  DeviceReadBack::Outcome::elsewhere);
    }
}

// The file's block is changed on the device behind the file system's back,
// while the page cache still holds the bytes as written: only a read from
// the device sees the change.
TEST(DeviceReadBack, ReadsWhatTheDeviceHoldsNotThePageCache) {
    TemporaryFolder temp;
    std::string whyNot;
    const auto mount = OffloadTesting::LoopMount::make(temp.path(), 32, whyNot);
    if (!mount) {
        GTEST_SKIP() << whyNot;
    }
    const auto written = TestSupport::patternBytes(256 * 1024, 77);
    const auto copy = mount->mountPoint() / "copy.mov";
    {
        FileDescriptor fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::write(fd.get(), written.data(), written.size()),
                  static_cast<ssize_t>(written.size()));
        // Puts the blocks into the image, where the search below must find them, and leaves the
        // cached pages in place.
        ASSERT_EQ(::fsync(fd.get()), 0);
    }

    const auto image = TestSupport::readFile(mount->image());
    // The first 4096 bytes locate the copy's first block inside the image, so byte 1000 of the
    // copy lies at image offset at + 1000.
    const auto at = image.find(std::string_view(written).substr(0, 4096));
    ASSERT_NE(at, std::string::npos) << "the copy's first block is not in the image";
    const std::size_t changedOffset = 1000;
    // XOR with a nonzero value guarantees a different byte, whatever the pattern holds there.
    const char changed = static_cast<char>(written[changedOffset] ^ 0x5A);
    {
        FileDescriptor device(::open(mount->image().c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_EQ(::pwrite(device.get(), &changed, 1, static_cast<off_t>(at + changedOffset)), 1);
        ASSERT_EQ(::fdatasync(device.get()), 0);
    }
    auto onDevice = written;
    onDevice[changedOffset] = changed;
    // An ordinary read must still give the old bytes. If the pages were evicted, cache and device
    // agree and the digests below would prove nothing.
    if (TestSupport::readFile(copy) != written) {
        GTEST_SKIP() << "the page cache let go of the copy; nothing to tell apart";
    }

    // The direct read has to come first: flush-and-drop empties the cache, after which the check
    // that the copy still reads as written would fail.
    DeviceReadBack direct(4096, Method::automatic);
    EXPECT_EQ(readBackDigest(direct, copy), digestOf(onDevice));
    EXPECT_EQ(TestSupport::readFile(copy), written) << "direct reads leave the cache alone";
    DeviceReadBack flushAndDrop(4096, Method::flushAndDrop);
    EXPECT_EQ(readBackDigest(flushAndDrop, copy), digestOf(onDevice));
}
