/*
 * Checks the date texts, in local time and in UTC, and the names reported for the current user and
 * computer. Local texts depend on the process's time zone, so the tests set it before formatting.
 */
#include "DITKit/Support/DateText.h"
#include "DITKit/Support/UserIdentity.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

using namespace DITKit;
using namespace std::chrono;

namespace {

Timestamp at(std::int64_t secondsSinceEpoch, milliseconds extra = milliseconds(0)) {
    return Timestamp(seconds(secondsSinceEpoch)) + extra;
}

} // namespace

TEST(DateText, LocalTextsFollowTheTimeZoneAndTheHashListTextIsUTC) {
    const auto mayDay = at(1746100800); // 2025-05-01T12:00:00Z
    TestSupport::useTimeZone("UTC");
    EXPECT_EQ(localDateTimeText(mayDay), "2025-05-01 12:00:00");
    EXPECT_EQ(localDateText(mayDay), "2025-05-01");
    // The zone is tried only where its data is installed, as the expected local times depend on
    // it.
    if (std::filesystem::exists("/usr/share/zoneinfo/Pacific/Kiritimati")) {
        TestSupport::useTimeZone("Pacific/Kiritimati"); // UTC+14: already the next day
        EXPECT_EQ(localDateTimeText(mayDay), "2025-05-02 02:00:00");
        EXPECT_EQ(localDateText(mayDay), "2025-05-02");
    }
    // Runs after the switch of zone, so where that happened it also shows that this text ignores
    // the local zone.
    EXPECT_EQ(iso8601Text(mayDay), "2025-05-01T12:00:00Z");
}

TEST(DateText, FractionsOfASecondAreDroppedTowardThePast) {
    TestSupport::useTimeZone("UTC");
    EXPECT_EQ(iso8601Text(at(59, milliseconds(999))), "1970-01-01T00:00:59Z");
    // Half a second before the epoch belongs to the last second of 1969. Cutting toward zero would
    // give 1970-01-01T00:00:00Z.
    EXPECT_EQ(iso8601Text(at(0, milliseconds(-500))), "1969-12-31T23:59:59Z");
    EXPECT_EQ(localDateTimeText(at(86399, milliseconds(999))), "1970-01-01 23:59:59");
}

TEST(UserIdentity, NamesTheAccountAndTheComputer) {
    const auto identity = UserIdentity::current();
    // The entry points to storage that a later getpwuid call may overwrite, so the identity is
    // fetched before it.
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(identity.loginName, entry->pw_name);
    EXPECT_FALSE(identity.fullName.empty());
    // The account's full-name field can hold further comma-separated details, which must not end
    // up in the name.
    EXPECT_EQ(identity.fullName.find(','), std::string::npos);
    // Zero-filled and passed one byte short, so the name stays terminated even if it is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(identity.hostName, host);
}
