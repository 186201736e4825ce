/*
 * Checks a CancellationFlag shared between threads: a polling thread sees the cancel, a second
 * cancel changes nothing, and a reset is seen on a new thread.
 */
#include "brenlo-app/Core/CancellationFlag.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace brenlo_app {
namespace {

TEST(CancellationFlag, ACancelIsSeenOnOtherThreads) {
    auto flag = std::make_shared<CancellationFlag>();
    EXPECT_FALSE(flag->isCancelled());

    std::promise<void> running;
    auto stopped = std::async(std::launch::async, [&, flag] {
        running.set_value();
        while (!flag->isCancelled()) {
            std::this_thread::yield();
        }
        return true;
    });
    // Waits until the other thread runs, so the cancel meets a poller already started.
    running.get_future().wait();
    flag->cancel();
    EXPECT_TRUE(stopped.get());

    flag->cancel();
    EXPECT_TRUE(std::async(std::launch::async, [flag] { return flag->isCancelled(); }).get());
    flag->reset();
    EXPECT_FALSE(std::async(std::launch::async, [flag] { return flag->isCancelled(); }).get());
}

} // namespace
} // namespace brenlo_app
