/*
 * Pins the text form of AppMode in both directions: the cases give these raw values in this order,
 * and a text that differs in case, spacing or length gives no mode.
 */
#include "brenlo-app/Core/AppMode.h"

#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

TEST(AppMode, RawValuesInTheModeSwitchOrder) {
    const char* expected[] = {"Plan", "Offload", "Transcode", "Transcript", "Sync", "Recover"};
    // Must stop the test on a mismatch, since the loop indexes `expected` by the number of cases.
    ASSERT_EQ(DITKit::allCases<AppMode>.size(), std::size(expected));
    for (std::size_t index = 0; index < DITKit::allCases<AppMode>.size(); ++index) {
        EXPECT_EQ(DITKit::rawValue(DITKit::allCases<AppMode>[index]), expected[index]);
        EXPECT_EQ(DITKit::fromRawValue<AppMode>(expected[index]), DITKit::allCases<AppMode>[index]);
    }
}

TEST(AppMode, ParsingIsExact) {
    EXPECT_EQ(DITKit::fromRawValue<AppMode>("Sync"), AppMode::sync);
    for (const char* other : {"sync", "SYNC", "", " Sync", "Sync ", "Offloading"}) {
        EXPECT_EQ(DITKit::fromRawValue<AppMode>(other), std::nullopt) << '"' << other << '"';
    }
}

} // namespace
} // namespace brenlo_app
