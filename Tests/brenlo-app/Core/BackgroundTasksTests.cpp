/*
 * Runs BackgroundTasks with real threads and checks where and whether values arrive, and how
 * finishAll treats work that still runs. Latches, promises and flags hold the work at a chosen
 * point, so the end of a receiver or the call to finishAll falls at a known moment. Deliveries
 * need the event loop of the test thread, which the tests run through qWaitFor or drainEvents.
 * Work that refers to locals of a test has to end before the test returns, which is why the tests
 * finish with finishAll.
 */
#include "brenlo-app/Core/BackgroundTasks.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace brenlo_app {
namespace {

using namespace std::chrono_literals;

/// Stands for a view model: what it receives lives in the object itself, so a
/// delivery after its end is a use after free that the sanitizer reports.
class Receiver : public QObject {
public:
    std::vector<int> received;
    bool allOnItsThread = true;

    // The flag stays false after one call on a wrong thread, so a single check at the end covers
    // all deliveries.
    void take(int value) {
        allOnItsThread = allOnItsThread && QThread::currentThread() == thread();
        received.push_back(value);
    }
};

/// Runs every queued call and deferred deletion.
void drainEvents() {
    QCoreApplication::processEvents();
    // Without a running event loop, processEvents leaves deferred deletions pending, so they are
    // sent here for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(BackgroundTasks, EventsReachTheReceiverThreadInOrder) {
    BackgroundTasks tasks;
    Receiver receiver;
    constexpr int count = 2000;
    tasks.stream<int>(
        &receiver,
        [](const EventSender<int>& send) {
            for (int value = 0; value < count; ++value) {
                send.send(value);
            }
        },
        [&receiver](int value) { receiver.take(value); });
    // The -1 tells this single result from the streamed values, which start at 0. The two tasks
    // may interleave, so only the order within the stream is checked.
    tasks.run(
        &receiver, [] { return -1; }, [&receiver](int value) { receiver.take(value); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.received.size() == count + 1; }, 10000));
    std::vector<int> streamed;
    for (int value : receiver.received) {
        if (value >= 0) {
            streamed.push_back(value);
        }
    }
    ASSERT_EQ(streamed.size(), std::size_t{count});
    for (int value = 0; value < count; ++value) {
        ASSERT_EQ(streamed[static_cast<std::size_t>(value)], value);
    }
    EXPECT_TRUE(receiver.allOnItsThread);

    EXPECT_TRUE(tasks.finishAll(10s));
    EXPECT_EQ(tasks.runningCount(), 0u);
    // Deferred deletions have to run before the children are counted.
    drainEvents();
    EXPECT_TRUE(receiver.children().isEmpty()) << "an ended task leaves nothing on its receiver";
}

TEST(BackgroundTasks, EventsForAGoneReceiverAreDropped) {
    BackgroundTasks tasks;
    auto* receiver = new Receiver;
    // The two latches fix the order: the first send, then the deletion of the receiver, then the
    // second send.
    std::latch firstSent(1);
    std::latch receiverGone(1);
    std::promise<bool> laterAccepted;
    tasks.stream<int>(
        receiver,
        [&](const EventSender<int>& send) {
            send.send(1);
            firstSent.count_down();
            receiverGone.wait();
            laterAccepted.set_value(send.send(2));
        },
        [receiver](int value) { receiver->take(value); });

    // The first event is queued, not yet delivered, when the receiver goes.
    firstSent.wait();
    delete receiver;
    receiverGone.count_down();

    // A send to a receiver that is gone reports false, which the work passes back through the
    // promise.
    EXPECT_FALSE(laterAccepted.get_future().get());
    EXPECT_TRUE(tasks.finishAll(10s));
    // Gives the first event, if it were still queued, its chance to reach the deleted receiver, so
    // that a wrong delivery shows.
    drainEvents();
}

TEST(BackgroundTasks, AValueReachesOnlyALiveReceiver) {
    BackgroundTasks tasks;
    Receiver alive;
    tasks.run(
        &alive, [] { return 42; }, [&alive](int value) { alive.take(value); });

    auto* gone = new Receiver;
    std::latch release(1);
    std::atomic<bool> workRan = false;
    tasks.run(
        gone,
        [&] {
            release.wait();
            workRan = true;
            return 7;
        },
        [gone](int value) { gone->take(value); });
    // The work is still held at the latch, so its value comes into being after its receiver has
    // gone.
    delete gone;
    release.count_down();

    EXPECT_TRUE(tasks.finishAll(10s));
    drainEvents();
    EXPECT_TRUE(workRan) << "the task runs to its end without its receiver";
    EXPECT_EQ(alive.received, std::vector<int>{42});
}

TEST(BackgroundTasks, QuittingCancelsOrdinaryWorkButWaitsForAnErase) {
    BackgroundTasks tasks;
    Receiver receiver;

    // Shared by the work and its task options. The test itself never cancels it, so the loop below
    // can end only through a cancel from finishAll.
    auto copyFlag = std::make_shared<CancellationFlag>();
    std::atomic<bool> copyStoppedByCancel = false;
    tasks.run(
        &receiver,
        [copyFlag, &copyStoppedByCancel] {
            while (!copyFlag->isCancelled()) {
                std::this_thread::sleep_for(1ms);
            }
            copyStoppedByCancel = true;
            return 0;
        },
        [](int) {}, {TaskKind::ordinary, copyFlag});

    auto eraseFlag = std::make_shared<CancellationFlag>();
    std::promise<void> eraseMayEnd;
    std::atomic<bool> eraseEnded = false;
    std::atomic<bool> eraseSawCancel = false;
    tasks.run(
        &receiver,
        [&, eraseFlag, ends = eraseMayEnd.get_future().share()] {
            ends.wait();
            eraseSawCancel = eraseFlag->isCancelled();
            eraseEnded = true;
            return 0;
        },
        [](int) {}, {TaskKind::uninterruptible, eraseFlag});

    // The erase ends well after the grace period.
    std::thread eraseDrive([&] {
        std::this_thread::sleep_for(300ms);
        eraseMayEnd.set_value();
    });
    // The grace is 10 ms and the erase is held for about 300 ms, so a true result with the erase
    // ended means that the wait went past the grace.
    EXPECT_TRUE(tasks.finishAll(10ms));
    EXPECT_TRUE(eraseEnded) << "quitting must wait for the erase";
    EXPECT_FALSE(eraseSawCancel) << "an erase is never cancelled";
    EXPECT_TRUE(copyStoppedByCancel);
    // The checks before this are EXPECTs, so the join is reached even after a failure; destroying
    // a thread that was not joined would end the program.
    eraseDrive.join();
}

TEST(BackgroundTasks, QuittingWaitsNoLongerThanTheGraceForWorkThatIgnoresIt) {
    BackgroundTasks tasks;
    Receiver receiver;
    std::promise<void> release;
    tasks.run(
        &receiver,
        [ends = release.get_future().share()] {
            ends.wait();
            return 0;
        },
        [](int) {}, {TaskKind::ordinary, std::make_shared<CancellationFlag>()});

    EXPECT_FALSE(tasks.finishAll(50ms));
    EXPECT_EQ(tasks.runningCount(), 1u);
    // The release has to come before the second finishAll, which would otherwise wait on work that
    // cannot end.
    release.set_value();
    EXPECT_TRUE(tasks.finishAll(10s));
}

} // namespace
} // namespace brenlo_app
