#pragma once

#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/AppMode.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

class QCloseEvent;
class QVBoxLayout;

namespace brenlo_app {

class ScreenFrame;
class SegmentedControl;

/// Makes the screen of a mode. The screen owns its view model (a child
/// QObject), so both go when the screen goes.
using ScreenFactory = std::function<ScreenFrame*(AppMode, const AppContext&)>;

/// The real screens of the modes.
ScreenFrame* makeModeScreen(AppMode mode, const AppContext& context);

/// The window's content: the header with the mode switch, a divider and the
/// current mode's screen. Selecting another mode keeps the screen shown,
/// hidden with its view model, while its work runs or its result is shown,
/// and selecting its mode again shows it as it was; an idle screen is
/// discarded, and its mode made fresh the next time. Closing the window (or
/// Ctrl+Q) while work runs that quitting would stop asks first. The mode
/// switch is named "modeSwitch", the question "quitQuestion" (its buttons
/// "quitButton" and "keepRunningButton").
class ContentView : public QWidget {
    Q_OBJECT

public:
    explicit ContentView(AppContext context, ScreenFactory makeScreen = makeModeScreen,
                         QWidget* parent = nullptr);

    AppMode mode() const { return mode_; }
    void setMode(AppMode mode);

    QWidget* currentScreen() const;

    /// The questions of every screen, shown or kept, whose work quitting
    /// would stop.
    QStringList quitQuestions() const;

signals:
    void modeChanged(AppMode mode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void leaveScreen();
    void showScreen();
    void askToQuit(const QStringList& questions);

    AppContext context_;
    ScreenFactory makeScreen_;
    AppMode mode_ = AppMode::offload;
    SegmentedControl* modeSwitch_;
    QVBoxLayout* screenArea_;
    ScreenFrame* screen_ = nullptr;
    /// The screens of the other modes that hold work, hidden.
    std::map<AppMode, ScreenFrame*> kept_;
    /// The user agreed to stop the running work: the next close goes through.
    bool quitConfirmed_ = false;
};

} // namespace brenlo_app
