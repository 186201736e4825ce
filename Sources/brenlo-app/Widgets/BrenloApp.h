#pragma once

#include <QApplication>

#include <chrono>
#include <functional>
#include <memory>

namespace brenlo_app {

class BackgroundTasks;

/// The application: one window titled "corvessa" holding a ContentView in the
/// Offload mode, the theme, and the orderly end of background work at quit.
/// The application quits when its last window closes, and when the process
/// is asked to end (SIGTERM, SIGINT).
class BrenloApp : public QApplication {
public:
    /// How long quitting waits for cancelled work before it leaves anyway.
    static constexpr std::chrono::milliseconds quitGrace{10000};

    /// Makes the window, its screens handing their work to `tasks`.
    using WindowMaker = std::function<std::unique_ptr<QWidget>(BackgroundTasks& tasks)>;

    BrenloApp(int& argc, char** argv);

    /// Shows the window of this machine's desktop and runs until it closes.
    int run();
    /// Shows the window `open` makes and runs until it closes or the process
    /// is asked to end (then nothing is asked); then cancels the running work
    /// and waits for it (for a card erase, however long it takes).
    int run(const WindowMaker& open);

    /// Delivers every event, a Tab key press inside a TabKeyFocus::Delivery.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace brenlo_app
