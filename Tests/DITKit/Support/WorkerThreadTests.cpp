/*
 * Posts numbered tasks to a worker and checks that they run in order, away from the calling
 * thread, and that destroying the worker waits for what was posted.
 */
#include "DITKit/Support/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

using DITKit::WorkerThread;

TEST(WorkerThread, RunsTasksInOrderOnItsOwnThreadAndFinishesThemBeforeItGoes) {
    // A plain vector filled on the worker's thread. It may be read here only after waitUntilIdle
    // or after the worker is gone.
    std::vector<int> order;
    std::atomic<bool> offThread = true;
    const auto caller = std::this_thread::get_id();
    {
        WorkerThread worker;
        for (int index = 0; index < 100; ++index) {
            worker.post([&, index] {
                offThread = offThread && std::this_thread::get_id() != caller;
                order.push_back(index);
            });
        }
        worker.waitUntilIdle();
        EXPECT_EQ(order.size(), 100u);
        // Handed over, then the owner leaves at once: the task still runs.
        worker.post([&] {
            // The pause keeps the task unfinished while the destructor begins, so losing it would
            // show as a missing 100.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            order.push_back(100);
        });
    }
    ASSERT_EQ(order.size(), 101u);
    for (int index = 0; index <= 100; ++index) {
        EXPECT_EQ(order[static_cast<std::size_t>(index)], index);
    }
    EXPECT_TRUE(offThread);
}
