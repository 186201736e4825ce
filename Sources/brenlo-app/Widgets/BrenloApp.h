#pragma once

#include <QApplication>

#include <chrono>

namespace brenlo_app {

/// The application: one window titled "corvessa" holding a ContentView in the
/// Offload mode, the theme, and the orderly end of background work at quit.
/// The application quits when its last window closes.
class BrenloApp : public QApplication {
public:
    /// How long quitting waits for cancelled work before it leaves anyway.
    static constexpr std::chrono::milliseconds quitGrace{10000};

    BrenloApp(int& argc, char** argv);

    /// Shows the window and runs until it closes; then cancels the running
    /// work and waits for it (for a card erase, however long it takes).
    int run();

    /// Delivers every event, a Tab key press inside a TabKeyFocus::Delivery.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace brenlo_app
