/*
 * Checks reading blocks of a file by offset, and the errors raised when that fails. A read gives
 * as many bytes as the file has at that place, down to none, while a file that cannot be opened
 * raises a FileSystemError with its path and error code. One open reader serves all the reads of
 * the first test, so a position left over from one would disturb the next.
 */
#include "DITKit/Support/FileReader.h"
#include "DITKit/Support/FileSystemError.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

using namespace DITKit;

TEST(FileReader, ReadsUpToTheEndAtAnyOffset) {
    TestSupport::TemporaryFolder folder;
    const auto bytes = TestSupport::patternBytes(10000);
    TestSupport::writeFile(folder / "clip.mov", bytes);
    const auto file = FileReader::open(folder / "clip.mov");
    EXPECT_EQ(file.size(), 10000);
    struct Case {
        const char* name;
        std::int64_t offset;
        std::size_t count;
        std::string expected;
    };
    // A read at 9990 for 32 bytes gives the last 10. The 2^62 case must give the 1000 bytes that
    // remain, so the result cannot be sized from the count asked for.
    const std::vector<Case> cases{
        {"a header", 0, 16, bytes.substr(0, 16)},
        {"in the middle", 4096, 100, bytes.substr(4096, 100)},
        {"short at the end", 9990, 32, bytes.substr(9990)},
        {"at the end", 10000, 8, ""},
        {"beyond the end", 1 << 30, 8, ""},
        {"a negative offset", -8, 8, ""},
        {"nothing asked", 10, 0, ""},
        {"a count no file could hold, as a damaged header declares it", 9000, std::size_t(1) << 62,
         bytes.substr(9000)},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(file.read(each.offset, each.count), each.expected) << each.name;
    }

    // Reads at offsets leave nothing behind for the next one.
    std::vector<char> block(3000);
    // This form fills the caller's block and returns how much it wrote: 10000 - 8000 = 2000 of
    // 3000 bytes. The rest of the block is not compared.
    EXPECT_EQ(file.read(8000, block.data(), block.size()), 2000u);
    EXPECT_EQ(std::string(block.data(), 2000), bytes.substr(8000));
    EXPECT_EQ(file.read(0, 4), bytes.substr(0, 4));
}

TEST(FileReader, FailuresAreFileSystemErrorsNamingTheFile) {
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "plain", "x");
    struct Case {
        const char* name;
        std::filesystem::path path;
        int code;
    };
    const std::vector<Case> cases{
        {"missing", folder / "missing.mov", ENOENT},
        {"below a file", folder / "plain" / "clip.mov", ENOTDIR},
    };
    for (const auto& each : cases) {
        try {
            FileReader::open(each.path);
            // Reached only if no error was thrown. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << each.name << ": expected an error";
        } catch (const FileSystemError& error) {
            EXPECT_EQ(error.code(), each.code) << each.name;
            EXPECT_EQ(error.path(), each.path) << each.name;
        }
    }

    // A folder: its open or its first read fails, as its file system decides.
    try {
        // Open and read share one expression, so an error from either is caught. The code is not
        // compared, as it may differ between the two.
        FileReader::open(folder.path()).read(0, 16);
        ADD_FAILURE() << "expected a read error";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.path(), folder.path());
    }
}
