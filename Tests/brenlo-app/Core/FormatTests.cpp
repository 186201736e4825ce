/*
 * Compares the text that Format makes of byte counts and default reel names with tables of
 * expected results. The locale and the time zone are settings of the whole process, so the tests
 * that change them set them explicitly around their checks.
 */
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace brenlo_app {
namespace {

using namespace std::chrono;

TEST(Format, BytesStepBy1024WithOneDecimal) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    // Negative counts and those below 1024 stay in plain bytes. The largest count is 2^63 - 1, and
    // 2^63 / 2^40 = 2^23, hence 8388608.0 TB after rounding.
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {-5, "-5 B"},
        {-2048, "-2048 B"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        // Rounding to one decimal comes after the unit is chosen.
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {std::int64_t{1} << 30, "1.0 GB"},
        {(std::int64_t{1} << 30) * 10, "10.0 GB"},
        {std::int64_t{1} << 40, "1.0 TB"},
        // TB is the last unit, however large the count.
        {std::int64_t{1} << 50, "1024.0 TB"},
        {std::numeric_limits<std::int64_t>::max(), "8388608.0 TB"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Format::bytes(each.count).toStdString(), each.text) << each.count;
    }
}

TEST(Format, BytesKeepTheirPointUnderADecimalCommaLocale) {
    TestSupport::TemporaryFolder folder;
    if (!TestSupport::selectDecimalCommaLocale(folder)) {
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    }
    EXPECT_EQ(Format::bytes(1536).toStdString(), "1.5 KB");
    EXPECT_EQ(Format::bytes(std::int64_t{1} << 50).toStdString(), "1024.0 TB");
    // Puts the process back to the "C" locale, or later tests would format numbers with a comma.
    std::setlocale(LC_ALL, "C");
}

TEST(Format, DefaultReelIsTheFolderNameAndTheLocalDate) {
    struct Case {
        const char* folder;
        const char* timeZone; // POSIX form: "UTC-14" is 14 hours ahead
        sys_seconds moment;
        const char* reel;
    };
    const auto mayFirst = sys_days{year{2025} / 5 / 1};
    // Noon UTC plus 14 hours is 02:00 on 2 May, and 05:00 UTC minus 10 hours is 19:00 on 30 April.
    // A trailing slash does not empty the folder name, while the root has no name and leaves only
    // "_" and the date.
    const Case cases[] = {
        {"/media/A001", "UTC+0", mayFirst + 12h, "A001_2025-05-01"},
        // The date is the user's, not UTC's.
        {"/media/A001", "UTC-14", mayFirst + 12h, "A001_2025-05-02"},
        {"/media/A001", "UTC+10", mayFirst + 5h, "A001_2025-04-30"},
        {"/media/A001/", "UTC+0", mayFirst, "A001_2025-05-01"},
        {"/mnt/Day 3 — Ünit B", "UTC+0", mayFirst, "Day 3 — Ünit B_2025-05-01"},
        {"/", "UTC+0", mayFirst, "_2025-05-01"},
    };
    for (const auto& each : cases) {
        // Set anew for each row; tzset then makes the C library take up the new value before the
        // date is formed.
        TestSupport::ScopedEnvironmentVariable zone("TZ", std::string(each.timeZone));
        ::tzset();
        EXPECT_EQ(Format::defaultReel(each.folder, each.moment).toStdString(), each.reel)
            << each.folder << " in " << each.timeZone;
    }
}

} // namespace
} // namespace brenlo_app
