/*
 * Checks what an offload's result and progress records derive from their fields: which files
 * failed, how many bytes they total and what fraction is done. The records are built by hand, so
 * no file is copied or read.
 */
#include "DITKit/OffloadRecords/OffloadProgress.h"
#include "DITKit/OffloadRecords/OffloadResult.h"

#include <gtest/gtest.h>

using namespace DITKit;

namespace {

const Digest empty = Digest::fromHex("ef46db3751d8e999");

// A match is made by passing the same digest twice; its value plays no part. The other branch is a
// copy that could not be read at all.
DestinationResult copyResult(bool matches) {
    return matches ? DestinationResult::readBackAs(empty, empty)
                   : DestinationResult::failed("Failed reading clip.mov: could not open");
}

FileVerification file(std::string path, std::int64_t size, std::vector<DestinationResult> results) {
    return FileVerification{MediaFile{std::move(path), size, std::nullopt}, empty,
                            std::move(results)};
}

} // namespace

TEST(OffloadResult, DerivesFailuresVerificationAndBytes) {
    // With no files nothing has failed, yet nothing counts as verified either.
    OffloadResult noFiles;
    EXPECT_FALSE(noFiles.allVerified());
    EXPECT_TRUE(noFiles.failures().empty());
    EXPECT_EQ(noFiles.totalBytes(), 0);

    OffloadResult result;
    result.files = {file("a.mov", 10, {copyResult(true), copyResult(true)}),
                    file("b.mov", 20, {copyResult(true), copyResult(false)}), file("c.mov", 5, {})};
    EXPECT_FALSE(result.allVerified());
    const auto failures = result.failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].file.relativePath, "b.mov");
    EXPECT_EQ(failures[1].file.relativePath, "c.mov") << "no destination results is not verified";
    EXPECT_EQ(result.totalBytes(), 35);

    result.files = {file("a.mov", 10, {copyResult(true)})};
    EXPECT_TRUE(result.allVerified());
}

TEST(OffloadProgress, FractionCountsBytesAndIsZeroWithoutATotal) {
    OffloadProgress progress{OffloadProgress::Phase::done, std::nullopt, 3, 3, 0, 0};
    EXPECT_EQ(progress.fractionComplete(), 0.0);
    // 10 of 40 bytes gives 0.25, whereas counting files, 1 of 2, would give 0.5.
    progress = {OffloadProgress::Phase::copying, "b.mov", 1, 2, 10, 40};
    EXPECT_EQ(progress.fractionComplete(), 0.25);
    const char* phases[]{"scanning", "copying", "verifying", "writingReport", "done"};
    for (const char* text : phases) {
        EXPECT_EQ(rawValue(*fromRawValue<OffloadProgress::Phase>(text)), text);
    }
    // The lookup is case-sensitive: "done" is a phase, "Done" is not.
    EXPECT_EQ(fromRawValue<OffloadProgress::Phase>("Done"), std::nullopt);
}
