#pragma once

#include "brenlo-app/Core/CancellationFlag.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// Long work leaves the GUI thread and comes back as events. A task holds value
// copies of its inputs, perhaps a CancellationFlag, and an EventSender; it never
// holds its view model. The view model may be gone long before the task ends
// (the user switched modes): its events are then dropped, never delivered.
namespace brenlo_app {

namespace detail {

class EventEndpoint;

/// The path of one task's events to its receiver. Posting and the endpoint's
/// end take the same lock, so a worker never posts to a receiver that is
/// being destroyed.
class EventRoute {
public:
    /// Queues `call` to run on the receiver's thread, after every call queued
    /// before it. False (and `call` dropped) once the receiver is gone.
    bool post(std::function<void()> call);

    /// No more events: the endpoint goes once the queued calls have run.
    void close();

private:
    friend class EventEndpoint;
    friend std::shared_ptr<EventRoute> openRoute(QObject* receiver);
    EventRoute() = default;

    std::mutex mutex_;
    EventEndpoint* endpoint_ = nullptr;
};

/// A route to `receiver`; its endpoint is a child of the receiver, so it dies with it.
/// Called on the receiver's thread.
std::shared_ptr<EventRoute> openRoute(QObject* receiver);

} // namespace detail

/// The sending end of a task's events. Copyable, usable from any thread; the
/// events of one sender reach the receiver's thread in the order sent.
template <typename Event>
class EventSender {
public:
    /// True when the event was queued; false when the receiver is gone.
    bool send(Event event) const {
        return route_->post([deliver = deliver_, event = std::move(event)]() mutable {
            (*deliver)(std::move(event));
        });
    }

private:
    friend class BackgroundTasks;
    EventSender(std::shared_ptr<detail::EventRoute> route,
                std::shared_ptr<std::function<void(Event)>> deliver)
        : route_(std::move(route)), deliver_(std::move(deliver)) {}

    std::shared_ptr<detail::EventRoute> route_;
    std::shared_ptr<std::function<void(Event)>> deliver_;
};

enum class TaskKind {
    /// Quitting cancels its flag and waits for it a bounded time.
    ordinary,
    /// Never interrupted: quitting waits for it however long it takes. For the
    /// card erase, since a half-made file system is worse than either state.
    uninterruptible,
};

struct TaskOptions {
    TaskKind kind = TaskKind::ordinary;
    /// Cancelled when the application quits (ordinary tasks). Hand the same
    /// flag to the engine's `isCancelled` and to every child process's
    /// `ProcessRequest::isCancelled`, so that quitting stops them too.
    std::shared_ptr<CancellationFlag> flag;
};

/// The registry of the application's background work. Each task runs on a
/// thread of its own (never on Qt's global pool, which the application would
/// wait for at exit) and runs to its end even when its screen is gone.
class BackgroundTasks {
public:
    BackgroundTasks();
    /// Does not wait: call finishAll first. Tasks still running keep their
    /// share of the registry's state.
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    /// Runs `work(sender)` in the background; each event it sends is handed
    /// to `onEvent` on `receiver`'s thread, in order, while `receiver` lives.
    /// Called on `receiver`'s thread. `work` must not throw (an exception that
    /// escapes ends the task with a warning on standard error).
    template <typename Event, typename Work, typename OnEvent>
    void stream(QObject* receiver, Work work, OnEvent onEvent, TaskOptions options = {}) {
        auto route = detail::openRoute(receiver);
        EventSender<Event> sender(route,
                                  std::make_shared<std::function<void(Event)>>(std::move(onEvent)));
        launch(options, std::move(route),
               [work = std::move(work), sender = std::move(sender)]() mutable { work(sender); });
    }

    /// Runs `work()` in the background and hands its value to `onDone` on
    /// `receiver`'s thread, unless `receiver` is gone by then.
    template <typename Work, typename OnDone>
    void run(QObject* receiver, Work work, OnDone onDone, TaskOptions options = {}) {
        using Result = std::invoke_result_t<Work&>;
        static_assert(!std::is_void_v<Result>, "a background task hands back a value");
        stream<Result>(
            receiver,
            [work = std::move(work)](const EventSender<Result>& sender) mutable {
                sender.send(work());
            },
            std::move(onDone), std::move(options));
    }

    /// Quitting: cancels the flag of every ordinary task, waits up to `grace`
    /// for them and without limit for the uninterruptible ones. True when
    /// every task has ended.
    bool finishAll(std::chrono::milliseconds grace);

    /// Tasks started and not yet ended.
    std::size_t runningCount() const;

    /// Whether a task started for `receiver` runs, or has events on their way
    /// to it. Called on `receiver`'s thread.
    static bool hasWorkFor(const QObject& receiver);

private:
    struct State;
    void launch(const TaskOptions& options, std::shared_ptr<detail::EventRoute> route,
                std::function<void()> work);

    std::shared_ptr<State> state_;
};

} // namespace brenlo_app
