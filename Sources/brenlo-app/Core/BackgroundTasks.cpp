#include "brenlo-app/Core/BackgroundTasks.h"

#include <QMetaObject>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <thread>

namespace brenlo_app {
namespace detail {

/// Lives on the receiver's thread as the receiver's child. Queued calls run as
/// its events, so Qt discards the ones still queued when it is destroyed.
class EventEndpoint final : public QObject {
public:
    EventEndpoint(std::shared_ptr<EventRoute> route, QObject* receiver)
        : QObject(receiver), route_(std::move(route)) {}

    ~EventEndpoint() override {
        // Waits for a post in progress, then clears the pointer so that later posts return false.
        // route_ is destroyed after this body, so the mutex still exists when the guard releases
        // it.
        std::lock_guard guard(route_->mutex_);
        route_->endpoint_ = nullptr;
    }

private:
    std::shared_ptr<EventRoute> route_;
};

std::shared_ptr<EventRoute> openRoute(QObject* receiver) {
    Q_ASSERT(receiver != nullptr && receiver->thread() == QThread::currentThread());
    // The constructor is private, which rules out std::make_shared. The endpoint owns a share of
    // the route while the route keeps a plain pointer back, so the two form no ownership cycle.
    std::shared_ptr<EventRoute> route(new EventRoute);
    route->endpoint_ = new EventEndpoint(route, receiver);
    return route;
}

bool EventRoute::post(std::function<void()> call) {
    // Held until the call is queued, so the endpoint cannot be destroyed between the check and its
    // use.
    std::lock_guard guard(mutex_);
    if (endpoint_ == nullptr) {
        return false;
    }
    return QMetaObject::invokeMethod(endpoint_, std::move(call), Qt::QueuedConnection);
}

void EventRoute::close() {
    std::lock_guard guard(mutex_);
    if (endpoint_ != nullptr) {
        // Asked for only once every call queued before has run: a deferred
        // deletion posted now could be carried out ahead of them (by anything
        // that flushes deferred deletions alone) and drop them.
        auto* endpoint = endpoint_;
        QMetaObject::invokeMethod(
            endpoint, [endpoint] { endpoint->deleteLater(); }, Qt::QueuedConnection);
    }
}

} // namespace detail

struct BackgroundTasks::State {
    struct Entry {
        TaskKind kind;
        std::shared_ptr<CancellationFlag> flag;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, Entry> running;
    std::uint64_t nextID = 0;

    // The caller must hold `mutex`.
    std::size_t countOf(TaskKind kind) const {
        std::size_t count = 0;
        for (const auto& [id, entry] : running) {
            count += entry.kind == kind ? 1 : 0;
        }
        return count;
    }
};

BackgroundTasks::BackgroundTasks() : state_(std::make_shared<State>()) {}

BackgroundTasks::~BackgroundTasks() = default;

void BackgroundTasks::launch(const TaskOptions& options, std::shared_ptr<detail::EventRoute> route,
                             std::function<void()> work) {
    std::uint64_t id = 0;
    {
        // Registered before the thread exists: a very short task cannot try to remove its entry
        // too early, and finishAll sees the task at once.
        std::lock_guard guard(state_->mutex);
        id = state_->nextID++;
        state_->running.emplace(id, State::Entry{options.kind, options.flag});
    }
    try {
        std::thread([state = state_, id, route = std::move(route),
                     work = std::move(work)]() mutable {
            {
                // The task's captures go before it counts as ended.
                auto task = std::move(work);
                // An exception leaving a thread's function would terminate the whole program.
                try {
                    task();
                } catch (const std::exception& error) {
                    qWarning("corvessa: a background task ended with an exception: %s",
                             error.what());
                } catch (...) {
                    qWarning("corvessa: a background task ended with an unknown exception");
                }
            }
            route->close();
            route.reset();
            std::lock_guard guard(state->mutex);
            state->running.erase(id);
            state->changed.notify_all();
        }).detach();
    } catch (...) {
        // The thread could not be started, so nothing else would remove the entry, and finishAll
        // would wait forever for an uninterruptible one.
        std::lock_guard guard(state_->mutex);
        state_->running.erase(id);
        throw;
    }
}

bool BackgroundTasks::finishAll(std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    std::unique_lock guard(state_->mutex);
    for (const auto& [id, entry] : state_->running) {
        if (entry.kind == TaskKind::ordinary && entry.flag) {
            entry.flag->cancel();
        }
    }
    // Up to the deadline this waits for both kinds. With a grace of 5 seconds and an erase of 60,
    // the next wait lasts until the erase ends, and the result is false if an ordinary task is
    // still running then.
    state_->changed.wait_until(guard, deadline, [&] { return state_->running.empty(); });
    state_->changed.wait(guard, [&] { return state_->countOf(TaskKind::uninterruptible) == 0; });
    return state_->running.empty();
}

bool BackgroundTasks::hasWorkFor(const QObject& receiver) {
    // A task's endpoint lives as the receiver's child until its last event is handed over.
    const auto& children = receiver.children();
    return std::any_of(children.begin(), children.end(), [](const QObject* child) {
        return dynamic_cast<const detail::EventEndpoint*>(child) != nullptr;
    });
}

std::size_t BackgroundTasks::runningCount() const {
    std::lock_guard guard(state_->mutex);
    return state_->running.size();
}

} // namespace brenlo_app
