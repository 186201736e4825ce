/*
 * Pins the exact messages that the OffloadError factory functions build, so a change of wording or
 * punctuation shows up here, along with the kind of a cancelled run.
 */
#include "DITKit/Offload/OffloadError.h"

#include <gtest/gtest.h>

using namespace DITKit;

TEST(OffloadError, TextsAreTheUsersOwn) {
    // The path goes in with a trailing slash and is shown without it; the other paths here have
    // none to lose.
    EXPECT_STREQ(OffloadError::sourceNotFound("/media/card/").what(),
                 "Source not found or not a directory: /media/card");
    EXPECT_STREQ(OffloadError::destinationNotWritable("/backup").what(),
                 "Destination is not writable: /backup");
    EXPECT_STREQ(OffloadError::readFailed("clip.mov", "could not open").what(),
                 "Failed reading clip.mov: could not open");
    EXPECT_STREQ(
        OffloadError::writeFailed("/backup/A001/clip.mov", "No space left on device").what(),
        "Failed writing to /backup/A001/clip.mov: No space left on device");
    EXPECT_STREQ(OffloadError::noDestinations().what(), "At least one destination is required.");
    EXPECT_STREQ(OffloadError::cancelled().what(), "Offload cancelled.");
    EXPECT_EQ(OffloadError::cancelled().kind(), OffloadError::Case::cancelled);
}
