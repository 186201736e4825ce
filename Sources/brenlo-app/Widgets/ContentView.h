#pragma once

#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/AppMode.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace brenlo_app {

class SegmentedControl;

/// Makes the screen of a mode. The screen owns its view model (a child
/// QObject), so both go when the screen goes.
using ScreenFactory = std::function<QWidget*(AppMode, const AppContext&)>;

/// The real screens of the modes.
QWidget* makeModeScreen(AppMode mode, const AppContext& context);

/// The window's content: the header with the mode switch, a divider and the
/// current mode's screen. Selecting a mode discards the screen shown (and its
/// view model, with everything chosen there) and makes a fresh one; work that
/// the old view model started runs on, and its results are dropped. The mode
/// switch is named "modeSwitch".
class ContentView : public QWidget {
    Q_OBJECT

public:
    explicit ContentView(AppContext context, ScreenFactory makeScreen = makeModeScreen,
                         QWidget* parent = nullptr);

    AppMode mode() const { return mode_; }
    void setMode(AppMode mode);

    QWidget* currentScreen() const { return screen_; }

signals:
    void modeChanged(AppMode mode);

private:
    void showScreen();

    AppContext context_;
    ScreenFactory makeScreen_;
    AppMode mode_ = AppMode::offload;
    SegmentedControl* modeSwitch_;
    QVBoxLayout* screenArea_;
    QWidget* screen_ = nullptr;
};

} // namespace brenlo_app
